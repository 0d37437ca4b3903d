// Each player's closing figure: the net worth he ended a game week with. The door's weekly reset
// gives every player $1,000 at his first login of a new week; just before that, with a league.cfg
// (or a league-NAME.cfg) in the door's directory, the door appends the figure he is leaving behind
// to league.closing there, so that a player who plays again on Sunday keeps last week's entry.
// Records are 48 bytes: the name (36 bytes, zero-filled), the week's Sunday as YYYYMMDD (32 bits)
// and the net worth in dollars (a double), little-endian. A record written twice (a reset repeated
// after the door was killed) counts once; a reader takes the last record of a name and week.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "league_week.h"

namespace league {

inline constexpr char kClosingFile[] = "league.closing";

struct ClosingFigure {
  std::string name;
  LeagueWeek week;
  double net_worth = 0;
};

// Called by the door's weekly reset, before it: records name's net worth for the week that holds
// last_played_s, when a league is set up in the current directory and that week is the one before
// now_s's. Does nothing at all otherwise.
void record_week_end(const char* name, double net_worth, std::int64_t last_played_s,
                     std::int64_t now_s);
// The figures door_dir holds for week, oldest first (a name may come twice: the last counts).
std::vector<ClosingFigure> closing_figures(const std::filesystem::path& door_dir,
                                           const LeagueWeek& week);
// The same, each handed to visit in turn, the file read a little at a time under its lock.
void for_each_closing_figure(const std::filesystem::path& door_dir, const LeagueWeek& week,
                             const std::function<void(const ClosingFigure&)>& visit);
// Drops the figures of weeks before oldest, under the door's lock on the file.
void prune_closing_figures(const std::filesystem::path& door_dir, const LeagueWeek& oldest);

}  // namespace league
