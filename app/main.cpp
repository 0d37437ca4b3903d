// Entry point of tt_dos: either runs one of the sysop's commands (--help, --version, setup DIR,
// check), which never open a door session, or seeds the random generator, applies the door's
// command line, opens the door session and runs a game session or the sysop editors, then clears
// the screen. The door program runs inside door::run_session, so every way out - the normal end,
// od_exit from a file error, a lost carrier, the time limit - comes back here with its errorlevel
// as the exit code.
#include <cstdio>

#include "check_command.h"
#include "common/r250.h"
#include "common/timing.h"
#include "door.h"
#include "door_setup.h"
#include "editor_menu.h"
#include "session/command_line.h"
#include "session/play_loop.h"
#include "session/title_screens.h"
#include "shared_files.h"
#include "store/state.h"
#include "trott_version.h"

using namespace game;
using namespace editor;

namespace {

// Exit code of a sysop's command typed with missing or extra words.
constexpr int kExitBadUsage = 2;

void seed_from_clock() {
  seed_long = static_cast<long>(door::calendar_now_s());
  seed_int = static_cast<std::int16_t>(seed_long / 2);
  r250_init(seed_int);
}

int run_setup_command(const char* dir) {
  const std::filesystem::path program_dir = app::program_dir();
  const auto shared_dir = app::find_shared_dir(program_dir);
  if (!shared_dir) {
    std::fprintf(stderr,
                 "tt_dos setup: cannot find the door's shared files (door.cfg, online.hlp,\n"
                 "install-xtrn.ini, horse_names.txt); tt_dos looks for them beside itself, in:\n");
    for (const auto& candidate : app::shared_dir_candidates(program_dir)) {
      std::fprintf(stderr, "    %s\n", candidate.c_str());
    }
    return 1;
  }
  seed_from_clock();  // the new stable's factors
  return app::run_setup(dir, {*shared_dir, program_dir}, stdout, stderr);
}

// The sysop's commands; -1 when the command line is the door's own.
int run_sysop_command(int argc, char** argv) {
  const ParsedCommand command = parse_command(argc, argv);
  switch (command.command) {
    case Command::Door:
      return -1;
    case Command::Usage:
      print_usage(stdout);
      return 0;
    case Command::Version:
      std::printf("tt_dos (Trottarine) %s\n", kTrottVersion);
      return 0;
    case Command::Setup:
      return run_setup_command(command.dir);
    case Command::Check:
      seed_from_clock();  // a damaged card is drawn again
      return app::check_command(argc - 1, argv + 1);
    case Command::BadUsage:
      std::fprintf(stderr, "tt_dos: %s (tt_dos --help shows every command)\n", command.problem);
      return kExitBadUsage;
  }
  return -1;
}

void run_program(int argc, char** argv) {
  seed_from_clock();
  RunEditor = ProcessCmdLine(argc, argv);
  od_control.od_config_file = od_read_config_file;
  od_set_statusline(8);
  od_init();
  if (od_control.od_force_local) {
    od_control.od_inactivity = 0;
  }
  od_control.od_inactive_warning = 0;
  if (RunEditor == 0) {
    initialize();
    playloop();
  } else {
    editor::trot_editor();
  }
  od_set_attrib(0x0F);
  od_disp_emu("\f", TRUE);
  TimedWait(1.0, FALSE);
}

}  // namespace

int main(int argc, char** argv) {
  if (const int code = run_sysop_command(argc, argv); code >= 0) {
    return code;
  }
  return door::run_session([argc, argv] { run_program(argc, argv); }).errorlevel;
}
