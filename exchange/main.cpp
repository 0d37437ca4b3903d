// tt_league: the league's exchange program, run by the sysop or a timed event beside the mailer.
// Everything happens in run_league; main only hands it the command line and the door's clock.
#include <sodium.h>

#include <iostream>
#include <string>
#include <vector>

#include "door.h"
#include "league_run.h"
#include "league_verbs.h"

int main(int argc, char** argv) {
  if (sodium_init() < 0) {
    std::cerr << "tt_league: libsodium cannot start\n";
    return league::kExitUsage;
  }
  od_control.od_logfile_disable = true;  // tt_league logs to its own league.log
  od_control.od_inactivity = 0;
  const std::vector<std::string> args(argv + 1, argv + argc);
  return league::run_league(args, door::calendar_now_s(), std::cout, std::cerr);
}
