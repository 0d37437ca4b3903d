// The session's duties between the program's calls (input, carrier, signals, time limits), its
// opening in production (configuration file, line, local login) and the single exit path: every
// end - od_exit, carrier loss, time limit, inactivity, a signal turned into an end by service() -
// comes to Session::end, which does the exit processing and unwinds to run_session.
#include "session.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "caller_line.h"
#include "transport_local.h"
#include "transport_stdio.h"
#include "window.h"

namespace door {
namespace {

Session* the_session = nullptr;
Session* startup_session = nullptr;  // serves od_* calls made while the session opens
bool is_opening = false;
volatile sig_atomic_t pending_signal = 0;
std::string start_dir;  // where the program started, when DoorDir moved it; made current at the end

constexpr std::size_t kReadChunk = 4096;
// Most bytes taken from the line in one service, so that a flood cannot hold the program up.
constexpr std::size_t kReadPerService = 16 * kReadChunk;
constexpr std::size_t kUserNameMax = 35;

extern "C" void on_end_signal(int sig) {
  if (pending_signal != 0) {
    // A second signal while the first waits to be handled: the program is not calling the kit.
    restore_console_after_signal();
    restore_line_after_signal();
    _exit(kErrorlevelSignal);
  }
  pending_signal = sig;
}

void install_signal_handlers() {
  struct sigaction action {};
  action.sa_handler = on_end_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: poll() returns at once with EINTR
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);  // a dead line shows as EPIPE on write instead of killing us
}

// A program that returns from main without run_session still gets its exit processing.
void close_at_exit() {
  if (the_session != nullptr) {
    the_session->close();
  }
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Local mode has no drop file: the operator says who is playing.
void ask_local_user_name(Session& s) {
  Screen& screen = s.screen();
  std::string name;
  while (name.empty()) {
    screen.set_attr(kDefaultAttr);
    screen.write("\r\nLocal session.  Enter the user's name: ");
    std::string typed;
    while (true) {
      const char ch = s.get_char(true);
      if (ch == '\r') {
        break;
      }
      if (ch == 8 && !typed.empty()) {
        typed.pop_back();
        screen.write("\b \b");
      } else if (static_cast<unsigned char>(ch) >= 32 && ch != 127 && typed.size() < kUserNameMax) {
        typed.push_back(ch);
        screen.put_glyph(static_cast<std::uint8_t>(ch));
      }
    }
    name = trimmed(typed);
  }
  std::snprintf(od_control.user_name, sizeof od_control.user_name, "%s", name.c_str());
  screen.write("\r\n");
}

}  // namespace

Session::Session(std::unique_ptr<Transport> transport, Clock& clock)
    : renderer_(Charset::Cp437), transport_(std::move(transport)), clock_(clock) {
  start_ms_ = last_key_ms_ = decoder_ms_ = clock_.monotonic_now_ms();
}

Session::~Session() = default;

ODWindow* Session::adopt_window(std::unique_ptr<ODWindow> window) {
  windows_.push_back(std::move(window));
  return windows_.back().get();
}

bool Session::owns_window(const ODWindow* window) const {
  return std::any_of(windows_.begin(), windows_.end(),
                     [window](const std::unique_ptr<ODWindow>& w) { return w.get() == window; });
}

void Session::keep_hold(PlayerHold hold) {
  holds_.push_back(std::move(hold));
}

bool Session::keeps_hold(std::string_view name) const {
  return std::any_of(holds_.begin(), holds_.end(),
                     [name](const PlayerHold& hold) { return hold.name() == name; });
}

PlayerHold* Session::kept_hold(std::string_view name) {
  const auto it = std::find_if(holds_.begin(), holds_.end(),
                               [name](const PlayerHold& hold) { return hold.name() == name; });
  return it == holds_.end() ? nullptr : &*it;
}

bool Session::release_window(ODWindow* window) {
  const auto it = std::find_if(windows_.begin(), windows_.end(),
                               [window](const auto& w) { return w.get() == window; });
  if (it == windows_.end()) {
    return false;
  }
  windows_.erase(it);
  return true;
}

void Session::flush() {
  out_.clear();
  renderer_.flush(screen_, out_);
  if (!out_.empty() && transport_->has_carrier()) {
    transport_->write_all(out_);
  }
}

void Session::read_input() {
  const std::int64_t now = now_ms();
  decoder_.elapse(now - decoder_ms_);
  decoder_ms_ = now;
  std::uint8_t buffer[kReadChunk];
  const std::size_t before = decoder_.size();
  const std::uint64_t floods_before = decoder_.floods();
  for (std::size_t total = 0; total < kReadPerService;) {
    const std::size_t n = transport_->read_some(buffer, sizeof buffer);
    if (n == 0) {
      break;
    }
    for (std::size_t i = 0; i < n; ++i) {
      decoder_.feed(buffer[i]);
    }
    total += n;
  }
  if (decoder_.size() != before) {
    last_key_ms_ = now;
    has_warned_inactive_ = false;
  }
  if (floods_before == 0 && decoder_.floods() > 0) {
    char line[96];
    std::snprintf(line, sizeof line,
                  "Input flood: more than %zu keys typed ahead at once; dropped until the line "
                  "is quiet",
                  kTypeAheadKeys);
    log_line(line);
  }
}

void Session::service() {
  if (poll_hook_) {
    poll_hook_();
  }
  read_input();
  if (pending_signal != 0) {
    const int sig = pending_signal;
    pending_signal = 0;
    if (sig == SIGHUP) {
      end(kErrorlevelCarrierLost, ODEndReason::CarrierLost);
    } else {
      end(kErrorlevelSignal, ODEndReason::Signal);
    }
  }
  // Keys that arrived before the line dropped are still handed out; the session ends once they are
  // read, or at the next wait.
  if (!transport_->has_carrier() && decoder_.empty()) {
    end(kErrorlevelCarrierLost, ODEndReason::CarrierLost);
  }
  check_limits();
}

void Session::check_limits() {
  if (is_ending_) {
    return;
  }
  const std::int64_t now = now_ms();
  const int minutes = allowed_minutes(od_control.user_timelimit, od_control.od_maxtime);
  const std::int64_t left_ms = static_cast<std::int64_t>(minutes) * 60000 - (now - start_ms_);
  if (minutes > 0 && left_ms <= 0) {
    screen_.set_attr(kDefaultAttr);
    screen_.write("\r\n\r\nYour time is up for this call.\r\n");
    end(kErrorlevelTimeLimit, ODEndReason::TimeLimit);
    return;
  }
  // A clear screen wipes the warning; it is shown again after each clear until the time is up.
  const bool warning_wiped = has_warned_time_ && screen_.clear_count() != warned_clears_;
  if (minutes > 0 && (!has_warned_time_ || warning_wiped) && left_ms <= kTimeWarningMs) {
    // On the caller's bottom row, as the line or the drop file tells it now (a telnet client may
    // have reported its size since the session opened): row 25 is free on a 25-row screen, and on
    // a 24-row one the warning must stand within the rows the caller sees.
    has_warned_time_ = true;
    warned_clears_ = screen_.clear_count();
    char text[64];
    std::snprintf(text, sizeof text, " Your time is almost up: %d minute%s left. ",
                  static_cast<int>((left_ms + 59999) / 60000), left_ms > 60000 ? "s" : "");
    screen_.put_text_at(choose_screen_rows(*transport_) - 1, 0, text, 0x4F);
  }
  if (od_control.od_inactivity <= 0) {
    return;
  }
  const std::int64_t idle_ms = now - last_key_ms_;
  const std::int64_t limit_ms = static_cast<std::int64_t>(od_control.od_inactivity) * 1000;
  if (idle_ms >= limit_ms) {
    screen_.set_attr(kDefaultAttr);
    screen_.write("\r\n\r\nNo key was pressed for too long; the session ends.\r\n");
    end(kErrorlevelInactivity, ODEndReason::Inactivity);
    return;
  }
  const std::int64_t warn_ms = static_cast<std::int64_t>(od_control.od_inactive_warning) * 1000;
  if (warn_ms > 0 && !has_warned_inactive_ && idle_ms >= limit_ms - warn_ms) {
    has_warned_inactive_ = true;
    transport_->write_all("\a");  // a bell, so the grid and the game's screen stay untouched
  }
}

std::int64_t Session::wait_bound_ms(std::int64_t remaining_ms) const {
  std::int64_t bound = kMaxWaitMs;
  if (remaining_ms >= 0) {
    bound = std::min(bound, remaining_ms);
  }
  if (decoder_.is_waiting_on_escape()) {
    bound = std::min<std::int64_t>(bound, kEscTimeoutMs);
  }
  return bound;
}

std::optional<Key> Session::poll_key() {
  flush();
  service();
  return decoder_.pop();
}

Key Session::wait_key() {
  flush();
  while (true) {
    service();
    if (auto key = decoder_.pop()) {
      return *key;
    }
    if (!transport_->has_carrier()) {
      end(kErrorlevelCarrierLost, ODEndReason::CarrierLost);
      return Key{KeyCode::Char, 0};  // only while exiting: there is nothing left to wait for
    }
    transport_->wait_input(wait_bound_ms(-1));
  }
}

char Session::get_char(bool wait) {
  while (true) {
    const std::optional<Key> key = wait ? std::optional<Key>(wait_key()) : poll_key();
    if (!key) {
      return 0;
    }
    if (key->code == KeyCode::Char) {
      return key->ch;
    }
    if (!wait && decoder_.empty()) {
      return 0;
    }
  }
}

void Session::sleep_ms(std::int64_t ms) {
  flush();
  const std::int64_t deadline = now_ms() + std::max<std::int64_t>(ms, 0);
  service();
  if (ms <= 0) {
    transport_->wait_input(0);
    return;
  }
  while (true) {
    const std::int64_t remaining = deadline - now_ms();
    if (remaining <= 0) {
      break;
    }
    if (!transport_->has_carrier()) {
      end(kErrorlevelCarrierLost, ODEndReason::CarrierLost);
      break;  // only while exiting: nothing left to wait for
    }
    transport_->wait_input(wait_bound_ms(remaining));
    service();
  }
}

void Session::clear_keys() {
  service();
  decoder_.clear();
}

// Where every way out of a session starts. Exit processing runs here, while the screen and the
// program's state are as the end found them (od_before_exit saves the game from them), and the
// terminal is restored before anything unwinds. Then SessionEnded carries the errorlevel up
// through every frame - their destructors release locked files and windows - to run_session,
// which returns it to main (or to the test harness). A signal never comes here directly: its
// handler only sets a flag, which service() turns into this call at the next kit call.
void Session::end(int errorlevel, ODEndReason reason) {
  if (!run_exit_processing(errorlevel, reason)) {
    return;  // a second od_exit, or a lost line, while exit processing runs
  }
  throw SessionEnded{errorlevel, reason};
}

void Session::close() {
  run_exit_processing(0, ODEndReason::Normal);
}

bool Session::run_exit_processing(int errorlevel, ODEndReason reason) {
  if (is_ending_) {
    return false;
  }
  is_ending_ = true;
  char line[128];
  std::snprintf(line, sizeof line, "Session ends for %s, errorlevel %d (%s)", od_control.user_name,
                errorlevel,
                reason == ODEndReason::Normal        ? "normal"
                : reason == ODEndReason::CarrierLost ? "carrier lost"
                : reason == ODEndReason::TimeLimit   ? "time limit"
                : reason == ODEndReason::Inactivity  ? "inactivity"
                                                     : "signal");
  log_line(line);
  if (od_control.od_before_exit != nullptr) {
    od_control.od_before_exit();
  }
  finish_exit();
  return true;
}

void Session::finish_exit() {
  // The session's saves are done: another node may let the player in now.
  holds_.clear();
  if (transport_->has_carrier()) {
    flush();
    transport_->write_all("\x1b[0m\r\n");
  }
  transport_->restore();
  if (!start_dir.empty() && chdir(start_dir.c_str()) != 0) {
    log_line("Cannot change back to the start directory");
  }
  has_ended_ = true;
}

void Session::reopen() {
  is_ending_ = false;
  has_ended_ = false;
}

Session* current_session() {
  return the_session;
}
void set_current_session(Session* session) {
  the_session = session;
}

void Session::complete_opening() {
  if (is_opened_) {
    return;
  }
  is_opened_ = true;
  if (od_control.od_config_file != nullptr) {
    od_control.od_config_file();
  }
}

Session& session() {
  if (the_session == nullptr && is_opening) {
    if (startup_session == nullptr) {
      startup_session = new Session(make_startup_line(), active_clock());
    }
    return *startup_session;
  }
  if (the_session == nullptr) {
    open_default_session();
  }
  the_session->complete_opening();
  return *the_session;
}

void exit_program(int errorlevel) {
  // With no session there is nothing to close (e.g. od_exit from the configuration reader).
  if (the_session == nullptr) {
    if (startup_session != nullptr) {
      startup_session->flush();
    }
    throw SessionEnded{errorlevel, ODEndReason::Normal};
  }
  the_session->end(errorlevel, ODEndReason::Normal);
}

SessionEnd run_session(const std::function<void()>& body) {
  bool returned = false;
  try {
    body();
    returned = true;
    exit_program(0);  // the body's return ends the session as od_exit(0) does
  } catch (const SessionEnded& ended) {
    return {ended.errorlevel, ended.reason, returned};
  }
  return {0, ODEndReason::Normal, returned};  // the session had already ended
}

Charset charset_for(ODCharset setting, bool is_local_console, bool is_utf8_console) {
  switch (setting) {
    case ODCharset::Cp437:
      return Charset::Cp437;
    case ODCharset::Utf8:
      return Charset::Utf8;
    case ODCharset::Auto:
      break;
  }
  return is_local_console && is_utf8_console ? Charset::Utf8 : Charset::Cp437;
}

Charset choose_charset(const Transport& transport) {
  return charset_for(od_control.od_charset, transport.is_local_console(),
                     transport.is_utf8_console());
}

bool remote_caller_gets_utf8(ODCharset setting) {
  return charset_for(setting, false, false) == Charset::Utf8;
}

int allowed_minutes(int drop_file_minutes, int maximum_door_time) {
  if (maximum_door_time > 0 && (drop_file_minutes <= 0 || maximum_door_time < drop_file_minutes)) {
    return maximum_door_time;
  }
  return drop_file_minutes;
}

std::string minutes_allowed_text(int drop_file_minutes, int maximum_door_time) {
  const int minutes = allowed_minutes(drop_file_minutes, maximum_door_time);
  if (minutes <= 0) {
    return "no time limit (the drop file sets none, nor does MaximumDoorTime)";
  }
  std::string text = std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes") + " allowed";
  if (minutes != drop_file_minutes) {
    return text + " (MaximumDoorTime; the drop file " +
           (drop_file_minutes <= 0 ? std::string("sets no limit)")
                                   : "gives " + std::to_string(drop_file_minutes) + ")");
  }
  return text + " (by the drop file)";
}

int choose_screen_rows(const Transport& transport) {
  constexpr int kFewestRows = 20;  // fewer cannot show the game's screens: the number is a mistake
  const int told =
      transport.screen_rows() > 0 ? transport.screen_rows() : od_control.user_screen_length;
  if (told < kFewestRows) {
    return kScreenRows;
  }
  return std::min(told, kScreenRows);
}

void open_default_session() {
  if (the_session != nullptr || is_opening) {
    return;
  }
  is_opening = true;
  install_signal_handlers();
  if (od_control.od_config_file != nullptr) {
    od_control.od_config_file();
  }
  std::unique_ptr<Transport> line = open_caller_line();
  const Charset charset = choose_charset(*line);
  const bool is_local = line->is_local_console();
  auto* opened = new Session(std::move(line), active_clock());  // lives until the process ends
  opened->renderer().set_charset(charset);
  opened->renderer().set_rows(choose_screen_rows(opened->transport()));
  opened->decoder().set_utf8_input(charset == Charset::Utf8);
  std::atexit(close_at_exit);
  the_session = opened;
  is_opening = false;
  if (startup_session != nullptr) {
    startup_session->flush();  // anything the configuration reader wrote goes out on standard error
    delete startup_session;
    startup_session = nullptr;
  }
  if (od_control.od_door_dir[0] != 0) {
    char here[4096];
    if (getcwd(here, sizeof here) != nullptr) {
      start_dir = here;
    }
    if (chdir(od_control.od_door_dir) != 0) {
      log_line("Cannot change to the door directory");
    }
  }
  if (is_local && od_control.user_name[0] == 0) {
    ask_local_user_name(*opened);
  }
  char line_text[96];
  std::snprintf(line_text, sizeof line_text, "Session opens for %s", od_control.user_name);
  log_line(line_text);
}

void log_line(const char* text) {
  if (od_control.od_logfile_disable || text == nullptr) {
    return;
  }
  const char* name = od_control.od_logfile_name[0] != 0 ? od_control.od_logfile_name : "door.log";
  std::FILE* file = std::fopen(name, "a");
  if (file == nullptr) {
    return;
  }
  char stamp[32];
  format_local(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", calendar_now_s());
  // The text may carry a caller's name; a control byte in it would reach whoever reads the log.
  std::fprintf(file, "%s node %d: %s\n", stamp, od_control.od_node, printable(text).c_str());
  std::fclose(file);
}

}  // namespace door
