// tt_league: the league's exchange program, run by the sysop or a timed event beside the mailer.
// Everything happens in run_league; main only hands it the command line and the system clock.
#include <sodium.h>

#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "league_run.h"

int main(int argc, char** argv) {
  if (sodium_init() < 0) {
    std::cerr << "tt_league: libsodium cannot start\n";
    return league::kExitUsage;
  }
  const std::vector<std::string> args(argv + 1, argv + argc);
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto now_s = std::chrono::duration_cast<std::chrono::seconds>(now).count();
  return league::run_league(args, now_s, std::cout, std::cerr);
}
