// The hub's side of a changed week: its spool of kept packets, the merge of a week from them
// (each checked again first), the standings sent to every node and installed for the hub's own
// board, the removal notices, and the pruning that keeps the spool to the weeks still open.
#pragma once

#include <filesystem>

#include "ftn_address.h"
#include "league_run.h"
#include "league_week.h"

namespace league {

std::filesystem::path week_dir(const LeagueRun& run, const LeagueWeek& week);  // spool/weeks/WEEK
// The kept scores packet of a board for a week.
std::filesystem::path run_file(const LeagueRun& run, const LeagueWeek& week,
                               const FtnAddress& board);
// Merges the week, queues standings to every node, installs the hub's own; then the week is no
// longer dirty. Problems are logged and set the exit code.
void send_week_standings(LeagueRun& run, const LeagueWeek& week);
// A signed notice to each node that sent packets once and that the config no longer lists.
void send_removal_notices(LeagueRun& run);
// Drops the kept packets of weeks no longer open: older than last week, and last week once its
// grace period is over.
void prune_spool(const LeagueRun& run);

}  // namespace league
