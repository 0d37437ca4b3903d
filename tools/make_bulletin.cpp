// make_bulletin: rewrites the high-roller bulletins highscor.asc and highscor.ans from highscor.dat
// without a caller, for a BBS's timed event or logon script. It runs the game's own bulletin writer
// in a door session whose line goes nowhere, so the file locking and retries are the game's too.
// Usage: make_bulletin [data directory]. Exit code 0 when both bulletins were written, and when
// there is no highscor.dat yet (no one has played: the bulletins are left as they are, which is
// no fault of a nightly event); otherwise the file-error code of the step that failed.
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "door.h"
#include "store/high_scores.h"

using namespace game;

namespace {

void report_failure() {
  std::fprintf(stderr,
               "make_bulletin: a data file could not be read or written; the bulletins "
               "may be incomplete.\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
    std::fprintf(stderr, "Usage: make_bulletin [data directory]\n");
    return 2;
  }
  if (argc == 2 && chdir(argv[1]) != 0) {
    std::fprintf(stderr, "make_bulletin: cannot change to %s\n", argv[1]);
    return 1;
  }
  std::error_code error;
  if (!std::filesystem::is_regular_file("highscor.dat", error)) {
    std::fprintf(stderr,
                 "make_bulletin: no highscor.dat here yet, so no one has played; the bulletins "
                 "are left as they are.\n");
    return 0;
  }
  od_control.od_force_local = true;
  od_control.od_logfile_disable = true;
  od_control.od_before_exit = report_failure;  // only a file error ends the session early
  const door::SessionEnd end = door::run_without_caller([] {
    GenerateHighScoreText();
    od_control.od_before_exit = nullptr;
  });
  return end.errorlevel;
}
