// The command line. The door's own keywords LOCAL, HELP and edit count in any letter case, and any
// other argument is the path of the door configuration file; they are applied to od_control before
// the door session opens. The sysop's commands (--help, --version, setup DIR, check) are sorted out
// first and never open a session. Running with no argument keeps the classic usage text.
#include "session/command_line.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "door.h"

namespace game {

namespace {

// print_usage adds the newline to each entry, so the strings carry none. CommandLineHelp prints a
// separate, shorter text of its own, so a change to local, edit or the configuration argument has
// to be made in both places.
constexpr const char* kUsageLines[] = {
    "Trottarine, a horse-racing and betting door for BBS callers.",
    "",
    "Usage: tt_dos [CONFIG] [local] [edit]    play, or edit the horses and players",
    "       tt_dos setup DIR                  make DIR a ready door directory",
    "       tt_dos check [--repair] [CONFIG]  say what stops the door; mend files",
    "       tt_dos --help | --version",
    "",
    "  CONFIG      the door configuration file; the default is door.cfg in the",
    "              current directory. A BBS starts the door as: tt_dos door.cfg",
    "  local       play at this console without a BBS: you type the player's name",
    "  edit        the horse and player editor (at the console: tt_dos local edit)",
    "  setup DIR   writes door.cfg, online.hlp, install-xtrn.ini, a fresh",
    "              horse.dat, empty bulletins and log-rotation rules into DIR,",
    "              making DIR if need be; it never overwrites",
    "  check       tells why the door would not start and checks the data files;",
    "              with --repair it mends what it can",
    "",
    "The BBS hands the caller over in a drop file (DOOR32.SYS, DOOR.SYS,",
    "DORINFO1.DEF, CHAIN.TXT, SFDOORS.DAT, CALLINFO.BBS or EXITINFO.BBS). The door",
    "looks for it in door.cfg's BBSDir, in the current directory, then in the",
    "directories named by the environment variables RA, QUICK, PCB and BBS. When",
    "the BBS writes a drop file per node, name that file in the variable BBS:",
    "    BBS=/sbbs/node1/DOOR32.SYS tt_dos door.cfg",
    "",
    "Examples (the package's tt_dos is /usr/games/tt_dos; bbs is the BBS's user):",
    "    /usr/games/tt_dos setup /var/games/trottarine",
    "    cd /var/games/trottarine && runuser -u bbs -- /usr/games/tt_dos local",
    "",
    "The manual pages tt_dos(6), make_bulletin(6) and tt_league(6), and the",
    "sysop's guide (sysop.md, installed with the door), tell the rest.",
};

// Compares up to the end of the shorter string. The casts matter because toupper is undefined for
// a negative char, which a byte above 127 can be.
bool same_ignoring_case(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (std::toupper(static_cast<unsigned char>(*a)) !=
        std::toupper(static_cast<unsigned char>(*b))) {
      return false;
    }
  }
  // True only when both strings ended together: "edit" against "editor" leaves the loop with NUL
  // and 'o', so a prefix does not match.
  return *a == *b;
}

}  // namespace

// Only reads the arguments and leaves od_control alone. The first scan looks at every argument, so
// --help wins wherever it stands: it returns at once, while --version is only noted until the scan
// is over.
ParsedCommand parse_command(int ac, char** av) {
  ParsedCommand parsed;
  for (int k = 1; k < ac; ++k) {
    if (std::strcmp(av[k], "--help") == 0 || std::strcmp(av[k], "-h") == 0) {
      return {Command::Usage};
    }
    if (std::strcmp(av[k], "--version") == 0) {
      parsed.command = Command::Version;
    }
  }
  // With no argument the default Door goes back here, which also guarantees that av[1] exists for
  // the tests below.
  if (parsed.command == Command::Version || ac < 2) {
    return parsed;
  }
  // The words check and setup count only in first place. In "tt_dos local check" the command stays
  // Door, and ProcessCmdLine then takes "check" as the configuration path.
  if (same_ignoring_case(av[1], "check")) {
    return {Command::Check};
  }
  if (!same_ignoring_case(av[1], "setup")) {
    return parsed;
  }
  // The count includes the program's name: "tt_dos setup" gives 2 and the first message, "tt_dos
  // setup a b" gives 4 and the second.
  if (ac != 3) {
    return {Command::BadUsage, nullptr,
            ac < 3 ? "setup needs the directory to make: tt_dos setup DIR"
                   : "setup takes one directory: tt_dos setup DIR"};
  }
  // dir points at the caller's argument itself, so av must outlive the result.
  return {Command::Setup, av[2]};
}

// Unlike CommandLineHelp, this leaves the stream to the caller and returns instead of ending the
// program.
void print_usage(std::FILE* out) {
  for (const char* line : kUsageLines) {
    std::fprintf(out, "%s\n", line);
  }
}

// Works through the arguments from left to right and applies each at once, so settings made before
// a HELP are already in od_control when the usage is printed.
char ProcessCmdLine(int ac, char** av) {
  char run_editor = 0;
  if (ac <= 1) {
    CommandLineHelp();
    return run_editor;
  }
  for (int k = 1; k < ac; ++k) {
    if (same_ignoring_case(av[k], "LOCAL")) {
      od_control.od_force_local = TRUE;
      // Zero means no inactivity limit in OpenDoors, so a player at the console may sit idle.
      od_control.od_inactivity = 0;
    } else if (same_ignoring_case(av[k], "HELP")) {
      CommandLineHelp();
      return run_editor;
    } else if (same_ignoring_case(av[k], "edit")) {
      run_editor = 1;
    } else {
      // A later path replaces an earlier one. A mistyped keyword also lands here and is taken as a
      // path.
      od_control.od_config_filename = av[k];
    }
  }
  return run_editor;
}

// Uses printf and not the od_ output calls, since no session is open yet.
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
  od_exit(0, FALSE);  // the usage is all: the program ends through the exit path
}

}  // namespace game
