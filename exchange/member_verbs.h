// The league's members as the sysop sees them: status (what was sent, received and heard) and,
// on the hub, approve (a board that asked to join becomes a member).
#pragma once

#include <string>

#include "league_run.h"

namespace league {

void print_status(const LeagueRun& run);  // the status report on standard output
// Adds the board at address, which asked to join, to the members; returns the exit code.
int run_approve(LeagueRun& run, const std::string& address);

}  // namespace league
