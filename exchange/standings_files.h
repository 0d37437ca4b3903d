// The standings as the board keeps them in DoorDir, named after the league's config: STEM.dat for
// the door, STEM.asc and STEM.ans for the BBS's bulletins, STEM.html for its web site ("league"
// for league.cfg, "league-NAME" for league-NAME.cfg). Each file is replaced whole, STEM.dat last,
// so the door never reads a half-written one nor one whose bulletins are not yet in place.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "league_dat.h"
#include "league_week.h"

namespace league {

// The STEM.dat installed there, if there is a readable one.
std::optional<LeagueFile> installed_file(const std::filesystem::path& door_dir,
                                         const std::string& stem);
// Writes all four files as the board shows them in week now; shows_own marks the board's own
// players on the page.
bool write_standings_files(const std::filesystem::path& door_dir, const std::string& stem,
                           const LeagueFile& file, const LeagueWeek& now, bool shows_own,
                           std::string* error);
// Removes all four (a board the hub no longer lists); false when one stays.
bool remove_standings_files(const std::filesystem::path& door_dir, const std::string& stem);

}  // namespace league
