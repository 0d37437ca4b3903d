// One door session: it owns the screen model, the renderer, the key decoder, the caller's line and
// the clock. The od_* calls forward to the current session, which the first call opens
// (configuration file, then the line; see open_default_session). Every way out goes through
// Session::end: exit processing runs od_control.od_before_exit exactly once, flushes and restores
// the terminal, then throws SessionEnded, which unwinds to run_session (door.h), the one place
// where the program's body - main's or a test's - learns its errorlevel.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "clock.h"
#include "door.h"
#include "keys.h"
#include "renderer.h"
#include "screen.h"
#include "transport.h"

namespace door {

// What Session::end throws once exit processing is done; only run_session catches it.
struct SessionEnded {
  int errorlevel;
  ODEndReason reason;
};

// Errorlevels of the ways out that the program does not choose itself.
inline constexpr int kErrorlevelCarrierLost = 1;
inline constexpr int kErrorlevelSignal = 1;
inline constexpr int kErrorlevelTimeLimit = 3;
inline constexpr int kErrorlevelInactivity = 4;
// Longest single wait, so that a signal arriving just before poll() is seen within this time.
inline constexpr std::int64_t kMaxWaitMs = 1000;
// How long before the caller's time runs out the kit warns on the bottom row.
inline constexpr std::int64_t kTimeWarningMs = 2 * 60000;

class Session {
 public:
  Session(std::unique_ptr<Transport> transport, Clock& clock);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  Screen& screen() { return screen_; }
  Renderer& renderer() { return renderer_; }
  Transport& transport() { return *transport_; }
  KeyDecoder& decoder() { return decoder_; }
  std::int64_t now_ms() const { return clock_.monotonic_now_ms(); }

  void flush();                    // sends the screen's changes to the caller now
  void service();                  // od_kernel: input, carrier, signals, time limits
  std::optional<Key> poll_key();   // flushes and services; a waiting key, if any
  Key wait_key();                  // flushes and waits for a key while servicing
  char get_char(bool wait);        // od_get_key: characters only, extended keys skipped
  void sleep_ms(std::int64_t ms);  // flushes, then waits ms while servicing
  void clear_keys();               // drops everything typed ahead
  // The exit path: exit processing, then throws SessionEnded; returns at once while it runs.
  void end(int errorlevel, ODEndReason reason);
  // Exit processing without unwinding (errorlevel 0), for a session whose program is past
  // run_session: the harness between callers, and a program that returns from main without it.
  void close();
  bool is_ending() const { return is_ending_; }
  bool has_ended() const { return has_ended_; }
  void reopen();  // tests: an ended session may be run again
  // A session built by a test opens on the first od_* call, as a real one would: that is when
  // od_control.od_config_file runs.
  void defer_opening() { is_opened_ = false; }
  void complete_opening();
  void set_poll_hook(std::function<void()> hook) { poll_hook_ = std::move(hook); }
  // Open windows belong to the session until removed, so one left open is freed with it.
  ODWindow* adopt_window(std::unique_ptr<ODWindow> window);
  bool owns_window(const ODWindow* window) const;  // an open window of this session
  bool release_window(ODWindow* window);  // false when it is not an open window of this session
  // Holds on players' names belong to the session until its exit processing has run
  // od_before_exit; then they are let go.
  void keep_hold(PlayerHold hold);
  bool keeps_hold(std::string_view name) const;
  PlayerHold* kept_hold(std::string_view name);  // nullptr when the session keeps none on name

 private:
  void read_input();
  void check_limits();
  std::int64_t wait_bound_ms(std::int64_t remaining_ms) const;
  bool run_exit_processing(int errorlevel, ODEndReason reason);  // false when already ending
  void finish_exit();

  Screen screen_;
  Renderer renderer_;
  KeyDecoder decoder_;
  std::unique_ptr<Transport> transport_;
  Clock& clock_;
  bool is_opened_ = true;
  bool is_ending_ = false;
  bool has_ended_ = false;
  bool has_warned_inactive_ = false;
  bool has_warned_time_ = false;
  std::uint64_t warned_clears_ =
      0;  // the screen's clear count when the time warning was last shown
  std::int64_t start_ms_ = 0;
  std::int64_t last_key_ms_ = 0;
  std::int64_t decoder_ms_ = 0;
  std::string out_;
  std::function<void()> poll_hook_;
  std::vector<std::unique_ptr<ODWindow>> windows_;
  std::vector<PlayerHold> holds_;
};

Session* current_session();
void set_current_session(Session* session);  // the session od_* calls use; tests install theirs
Session& session();                          // the current session, opening the default one first
void open_default_session();                 // configuration file, caller's line, local login
void exit_program(
    int errorlevel);  // od_exit: ends the current session, or unwinds if there is none

// Chooses the character set from od_control.od_charset and the line.
Charset choose_charset(const Transport& transport);
// The same choice from the setting and what the line is: CP437 unless forced, or a local console
// whose locale says UTF-8.
Charset charset_for(ODCharset setting, bool is_local_console, bool is_utf8_console);

// Minutes a call may last: the drop file's time (0: no limit), capped by MaximumDoorTime (0: none).
int allowed_minutes(int drop_file_minutes, int maximum_door_time);
// The caller's screen height: the terminal's own when the line knows it, else the drop file's
// user_screen_length when it is plausible, else 25.
int choose_screen_rows(const Transport& transport);

}  // namespace door
