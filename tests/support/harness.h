// The test harness: a door session on a scripted caller and a virtual clock, in a temporary working
// directory of its own. od_sleep advances the virtual clock at once, so a whole racing day runs in
// well under a second. Keys are delivered at given virtual times, when the screen first shows a
// text, or in turn as a caller waiting for each prompt types them; the screen grid and the bytes
// sent on the wire can be read back at any time. One Harness at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace test {

class Harness {
 public:
  // Starts at a fixed local time (TZ pinned to UTC) in a fresh temporary directory, made current.
  // The session is opened as a local session for user_name, ANSI caller, no time limits.
  explicit Harness(std::string_view user_name = "Test Player");
  ~Harness();  // restores the working directory and removes the temporary one
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  // --- The clock.
  void set_calendar_time(std::int64_t calendar_s);  // moves the virtual calendar clock
  std::int64_t calendar_time() const;
  std::int64_t now_ms() const;  // virtual monotonic milliseconds

  // --- The scripted caller.
  void type(std::string_view bytes);                         // queued for delivery now
  void type_at(std::int64_t at_ms, std::string_view bytes);  // at a virtual monotonic time
  void type_when(std::string_view screen_text, std::string_view bytes);  // once the screen shows it
  // Calls fn at the first input poll at which the screen shows screen_text (e.g. to note the time).
  void when_shown(std::string_view screen_text, std::function<void()> fn);
  void hang_up_at(std::int64_t at_ms);  // the line drops (carrier loss) at that time
  // Calls observer at every input poll the session makes (after the scripted keys are checked), so
  // that a test can see the program's state while a screen is up. Replaces any earlier observer.
  void watch(std::function<void()> observer);
  // Steps of a caller who waits for his prompt: each one is taken in the order given, once every
  // earlier step has been taken, everything typed so far has been read, and the screen shows its
  // text. type_in_turn then types the bytes, hang_up_in_turn drops the line - after_ms later.
  void type_in_turn(std::string_view screen_text, std::string_view bytes,
                    std::int64_t after_ms = 0);
  void hang_up_in_turn(std::string_view screen_text, std::int64_t after_ms = 0);
  std::size_t steps_left() const;  // steps of type_in_turn/hang_up_in_turn not yet taken
  // Called with the screen (25 rows) just before each step in turn is taken, for tracing scripts.
  void set_step_observer(std::function<void(const std::string& screen)> observer);
  // Virtual time after which a session still waiting for input is ended (the test fails loudly
  // instead of hanging). Default: 24 virtual hours.
  void set_idle_limit_ms(std::int64_t limit_ms);
  // For tests in which a second process holds a file this one waits for: sleeps then take real time
  // too, so that the other process can finish before the 20-second wait runs out.
  void set_real_sleeps(bool on);

  // --- Running the code under test, through door::run_session as main runs the program: every way
  // out (od_exit, carrier loss, time limits) unwinds back here. Returns the errorlevel, or -1 when
  // fn returned normally (the session is then ended as the program's return ends it).
  int run(const std::function<void()>& fn);
  // Ends the current session (if still open) and opens a fresh one on the same directory and clock,
  // as a caller who logs in again; the screen and the script start empty, od_control is reset.
  void new_session(std::string_view user_name = "Test Player");

  // --- Reading back. Rows and columns from 1, as od_set_cursor takes them.
  std::string text_at(int row, int column, int length) const;  // CP437 bytes as stored
  std::string row_text(int row) const;                         // the whole row, trailing blanks cut
  std::uint8_t attr_at(int row, int column) const;
  bool screen_shows(std::string_view text) const;  // anywhere on the screen
  std::string screen_dump() const;                 // 25 rows, for failure messages
  // The screen as the idle limit dropped the line (empty if it did not): what the session waited
  // on, before the exit path cleared it.
  const std::string& screen_at_idle_limit() const;
  const std::string& wire() const;  // every byte sent to the caller
  void clear_wire();

  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
  std::filesystem::path old_cwd_;
};

}  // namespace test
