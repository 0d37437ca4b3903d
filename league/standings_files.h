// The standings as the board keeps them in DoorDir: league.dat for the door, league.asc and
// league.ans for the BBS's bulletins, league.html for its web site. Each file is replaced whole,
// so the door never reads a half-written league.dat.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "league_dat.h"
#include "league_week.h"

namespace league {

// Writes all four files; shows_own marks the board's own players on the page.
bool install_standings(const std::filesystem::path& door_dir, const Standings& standings,
                       bool shows_own, std::string* error);
// The week of the league.dat installed there, if there is a readable one.
std::optional<LeagueWeek> installed_week(const std::filesystem::path& door_dir);

}  // namespace league
