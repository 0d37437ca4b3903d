// tt_league's command line: "tt_league [-v] VERB [CONFIG]" with its usage, version and key verbs,
// and the verbs that run under the spool's lock.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace league {

// Runs "tt_league VERB ARGS..." (args without the program name); returns the exit code.
int run_league(const std::vector<std::string>& args, std::int64_t now_s, std::ostream& out,
               std::ostream& err);

}  // namespace league
