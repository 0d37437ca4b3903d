// The hub's verb: every packet in the inbound checked, the scores merged, the standings queued to
// every member.
#pragma once

#include "league_run.h"

namespace league {

int run_hub(LeagueRun& run);  // one merge of the week's scores and the standings sent out

}  // namespace league
