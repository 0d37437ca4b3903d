// The test harness: a door session on a scripted caller and a virtual clock, in a temporary working
// directory of its own. od_sleep advances the virtual clock at once, so a whole racing day runs in
// well under a second. Keys are delivered at given virtual times or when the screen first shows a
// text; the screen grid and the bytes sent on the wire can be read back at any time. One Harness at
// a time.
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
  // Virtual time after which a session still waiting for input is ended (the test fails loudly
  // instead of hanging). Default: 24 virtual hours.
  void set_idle_limit_ms(std::int64_t limit_ms);
  // For tests in which a second process holds a file this one waits for: sleeps then take real time
  // too, so that the other process can finish before the 20-second wait runs out.
  void set_real_sleeps(bool on);

  // --- Running the code under test. od_exit (and carrier loss) unwinds back here: returns the
  // errorlevel, or -1 when fn returned normally (the session is then closed as main's return
  // would).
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
  const std::string& wire() const;                 // every byte sent to the caller
  void clear_wire();

  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
  std::filesystem::path old_cwd_;
};

}  // namespace test
