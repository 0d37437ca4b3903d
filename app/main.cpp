// Entry point of tt_dos: seeds the random generator, applies the command line, opens the door
// session and runs either a game session or the sysop editors, then clears the screen. The whole
// program runs inside door::run_session, so every way out - the normal end, od_exit from a file
// error, a lost carrier, the time limit - comes back here with its errorlevel as the exit code.
// "check" instead runs the sysop's data check, which opens no caller's session.
#include "check_command.h"
#include "common/r250.h"
#include "common/timing.h"
#include "door.h"
#include "editor.h"
#include "session/command_line.h"
#include "session/play_loop.h"
#include "session/title_screens.h"
#include "store/state.h"

using namespace game;
using namespace editor;

namespace {

void run_program(int argc, char** argv) {
  seed_long = static_cast<long>(door::calendar_now_s());
  seed_int = static_cast<std::int16_t>(seed_long / 2);
  r250_init(seed_int);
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
  if (is_check_command(argc, argv)) {
    return check_command(argc - 1, argv + 1);
  }
  return door::run_session([argc, argv] { run_program(argc, argv); }).errorlevel;
}
