// Choosing the caller's line at session open. Local mode uses the sysop's console. Otherwise the
// drop file names the caller and the line: DOOR32.SYS comm type 2 an inherited socket, type 1 a
// serial line, everything else the BBS's standard input and output. A drop file that cannot be
// found or used ends the program with one clear message (in the log, and on standard error before
// any session exists); the caller's screen never shows a diagnostic.
#include "caller_line.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "dropfile.h"
#include "screen.h"
#include "text_fields.h"
#include "transport_local.h"
#include "transport_serial.h"
#include "transport_socket.h"
#include "transport_stdio.h"

namespace door {
namespace {

// Exit code of a start-up that found no usable drop file (or, locally, too small a terminal).
constexpr int kErrorlevelNoDropFile = 1;

// Says why the caller's line cannot be opened, in the log and on standard error, and ends the
// program through the exit path (no session is open yet, so nothing else runs). No line comes back.
std::unique_ptr<Transport> refuse_to_start(const std::string& text) {
  log_line(text.c_str());
  std::fprintf(stderr, "tt_dos: %s\n", text.c_str());
  od_exit(kErrorlevelNoDropFile, FALSE);
  return nullptr;
}

// A relative log file name is taken from the directory tt_dos starts in, before DoorDir moves it.
void anchor_log_file() {
  const char* name = od_control.od_logfile_name[0] != 0 ? od_control.od_logfile_name : "door.log";
  std::error_code error;
  const std::string absolute = std::filesystem::absolute(name, error).string();
  if (!error && absolute.size() < sizeof od_control.od_logfile_name) {
    copy_field(od_control.od_logfile_name, sizeof od_control.od_logfile_name, absolute);
  }
}

const char* line_name(ODLine line) {
  switch (line) {
    case ODLine::Local:
      return "local console";
    case ODLine::Stdio:
      return "standard input and output";
    case ODLine::Socket:
      return "socket";
    case ODLine::Serial:
      return "serial line";
  }
  return "line";
}

// The size of the terminal on standard output, {0, 0} when it is none or will not say.
std::pair<int, int> console_size() {
  struct winsize size {};
  if (!isatty(STDOUT_FILENO) || ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) {
    return {0, 0};
  }
  return {size.ws_col, size.ws_row};
}

}  // namespace

std::string local_screen_problem(int columns, int rows) {
  if (columns <= 0 || rows <= 0 || (columns >= kScreenCols && rows >= kScreenRows - 1)) {
    return "";
  }
  return "This terminal is " + std::to_string(columns) + "x" + std::to_string(rows) +
         "; the game needs at least 80x24. Make the window larger and start again.";
}

bool socket_has_telnet(TelnetMode mode, const std::string& bbs_id) {
  switch (mode) {
    case TelnetMode::On:
      return true;
    case TelnetMode::Off:
      return false;
    case TelnetMode::Auto:
      break;
  }
  return !istarts_with(bbs_id, "Synchronet");
}

std::string check_line_handle(ODLine line, int handle) {
  struct stat info {};
  const bool is_open = handle >= 0 && fstat(handle, &info) == 0;
  if (line == ODLine::Socket && (!is_open || !S_ISSOCK(info.st_mode))) {
    return "DOOR32.SYS says the caller is on a telnet socket (handle " + std::to_string(handle) +
           "), but that handle is not an open socket. Set the door's I/O to socket, or give it "
           "DOOR.SYS to run on standard input and output.";
  }
  if (line == ODLine::Serial && !is_open) {
    return "DOOR32.SYS says the caller is on a serial line (handle " + std::to_string(handle) +
           "), but that handle is not open.";
  }
  return "";
}

std::unique_ptr<Transport> open_caller_line() {
  anchor_log_file();
  od_control.od_line = ODLine::Local;
  apply_task_variable(std::getenv("TASK"), od_control);
  const DoorConfig& config = loaded_config();
  const int weekday = to_local(calendar_now_s()).weekday;
  if (od_control.od_force_local) {
    // A smaller window would wrap and scroll every screen into a broken one: one line instead.
    const auto [columns, rows] = console_size();
    if (const std::string problem = local_screen_problem(columns, rows); !problem.empty()) {
      return refuse_to_start(problem);
    }
    apply_config_after_dropfile(config, od_control, weekday);
    return make_local_console();
  }
  const auto found = find_dropfile(drop_search_for(od_control, std::getenv));
  if (!found) {
    return refuse_to_start(
        "No drop file found (DOOR32.SYS, DOOR.SYS, DORINFO1.DEF, CHAIN.TXT, SFDOORS.DAT, "
        "CALLINFO.BBS, EXITINFO.BBS). Set BBSDir in door.cfg, or start tt_dos with LOCAL.");
  }
  const auto info = read_dropfile(*found, config.custom_lines);
  if (!info) {
    return refuse_to_start("Cannot read the drop file " + found->path.string() + ".");
  }
  apply_dropfile(*info, od_control, config.player_name);
  apply_config_after_dropfile(config, od_control, weekday);
  if (od_control.user_name[0] == 0) {
    return refuse_to_start("The drop file " + found->path.string() + " gives no caller's name.");
  }
  if (const std::string problem = check_line_handle(od_control.od_line, od_control.od_line_handle);
      !problem.empty()) {
    return refuse_to_start(problem);
  }
  const bool has_telnet = socket_has_telnet(config.telnet, info->bbs_id);
  // The minutes the session will really allow: ENiGMA½ writes 256 for every caller, so the drop
  // file's figure alone would mislead whenever MaximumDoorTime is what ends the call.
  char text[224];
  std::snprintf(
      text, sizeof text, "Drop file %s (%s), %s%s, %s", found->path.filename().c_str(),
      drop_format_name(info->format), line_name(od_control.od_line),
      od_control.od_line == ODLine::Socket ? (has_telnet ? " with telnet" : " without telnet") : "",
      minutes_allowed_text(od_control.user_timelimit, od_control.od_maxtime).c_str());
  log_line(text);
  switch (od_control.od_line) {
    case ODLine::Socket:
      return make_socket_line(od_control.od_line_handle, has_telnet);
    case ODLine::Serial:
      return make_serial_line(od_control.od_line_handle, od_control.od_locked_bps);
    case ODLine::Local:
    case ODLine::Stdio:
      break;
  }
  return make_stdio_line();
}

}  // namespace door
