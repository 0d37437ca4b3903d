// The command line: LOCAL, HELP and edit in any letter case, and any other argument as the path of
// the door configuration file. Applied to od_control before the door session opens.
#include "session/command_line.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "door.h"

namespace game {

namespace {

bool same_ignoring_case(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (std::toupper(static_cast<unsigned char>(*a)) !=
        std::toupper(static_cast<unsigned char>(*b))) {
      return false;
    }
  }
  return *a == *b;
}

}  // namespace

char ProcessCmdLine(int ac, char** av) {
  char run_editor = 0;
  if (ac <= 1) {
    CommandLineHelp();
  }
  for (int k = 1; k < ac; ++k) {
    if (same_ignoring_case(av[k], "LOCAL")) {
      od_control.od_force_local = TRUE;
      od_control.od_inactivity = 0;
    } else if (same_ignoring_case(av[k], "HELP")) {
      CommandLineHelp();
    } else if (same_ignoring_case(av[k], "edit")) {
      run_editor = 1;
    } else {
      od_control.od_config_filename = av[k];
    }
  }
  return run_editor;
}

bool is_check_command(int ac, char** av) {
  return ac > 1 && same_ignoring_case(av[1], "check");
}

void CommandLineHelp() {
  std::printf("\n\r");
  std::printf("Usage:    tt_dos [door.cfg] [local] [edit]\n\r");
  std::printf("\n\r\n\r");
  std::printf("[door.cfg] - The pathname of the configuration file used for this\n\r");
  std::printf("             session of Trottarine.\n\r");
  std::printf("\n\r");
  std::printf("[local]    - Run Trottarine in local mode.  This option allows you\n\r");
  std::printf("             to run Trottarine (or the Editor) without being online.\n\r");
  std::printf("\n\r");
  std::printf("[edit]     - Run the Trottarine Player/Horse Editor\n\r");
  std::printf("\n\r");
  std::printf("Examples:    tt_dos local\n\r");
  std::printf("             tt_dos node_1.cfg\n\r");
  std::printf("             tt_dos local edit\n\r");
  std::exit(0);
}

}  // namespace game
