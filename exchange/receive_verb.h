// A node's receive: the hub's standings and removals from the inbound, installed for the door.
#pragma once

#include "league_run.h"

namespace league {

int run_receive(LeagueRun& run);  // takes every standings packet waiting in the inbound

}  // namespace league
