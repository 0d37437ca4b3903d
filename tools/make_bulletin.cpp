// make_bulletin: rewrites the high-roller bulletins highscor.asc and highscor.ans from highscor.dat
// without a caller, for a BBS's timed event or logon script. It runs the game's own bulletin writer
// in a door session whose line goes nowhere, so the file locking and retries are the game's too.
// Usage: make_bulletin [data directory], or --help, or --version. Exit code 0 when both bulletins
// were written, and when there is no highscor.dat yet (no one has played: the bulletins are left
// as they are, which is no fault of a nightly event); 2 for a wrong command line; otherwise the
// file-error code of the step that failed.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "door.h"
#include "store/high_scores.h"
#include "trott_version.h"

using namespace game;

namespace {

constexpr int kExitBadUsage = 2;

void print_usage(std::FILE* out) {
  std::fprintf(out,
               "Usage: make_bulletin [DIR]\n"
               "       make_bulletin --help | --version\n"
               "\n"
               "Rewrites the high-roller bulletins highscor.asc and highscor.ans from\n"
               "highscor.dat in DIR (the door directory; the current directory by default),\n"
               "for a BBS's daily event. The manual page make_bulletin(6) tells the rest.\n");
}

// --help and --version, answered before anything else; -1 for a command line of the bulletin's.
int run_option(int argc, char** argv) {
  for (int k = 1; k < argc; ++k) {
    if (std::strcmp(argv[k], "--help") == 0 || std::strcmp(argv[k], "-h") == 0) {
      print_usage(stdout);
      return 0;
    }
  }
  for (int k = 1; k < argc; ++k) {
    if (std::strcmp(argv[k], "--version") == 0) {
      std::printf("make_bulletin (Trottarine) %s\n", kTrottVersion);
      return 0;
    }
  }
  if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
    print_usage(stderr);
    return kExitBadUsage;
  }
  return -1;
}

void report_failure() {
  std::fprintf(stderr,
               "make_bulletin: a data file could not be read or written; the bulletins "
               "may be incomplete.\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (const int code = run_option(argc, argv); code >= 0) {
    return code;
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
