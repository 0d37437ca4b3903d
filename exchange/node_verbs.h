// A node's verbs: send (this board's scores to the hub) and join (a request with its public key).
#pragma once

#include "league_run.h"

namespace league {

int run_send(LeagueRun& run);  // queues this week's (and a closing week's) scores to the hub
int run_join(LeagueRun& run);  // queues a request to join, with this board's public key

}  // namespace league
