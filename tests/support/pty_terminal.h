// Programs run as a caller sees them, for the end-to-end and reliability tests: a child process on
// a pseudo-terminal (or another line) of 80 by 25, and libvterm, a real terminal emulator, drawing
// what it writes. Every wait has a deadline in real time, so a hung program fails its test instead
// of hanging it.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace pty_test {

constexpr int kRows = 25;
constexpr int kCols = 80;
constexpr int kDeadlineMs = 10000;

// The screen a terminal emulator draws from the bytes fed to it; rows and columns count from 0.
class VirtualScreen {
 public:
  explicit VirtualScreen(bool is_utf8);  // is_utf8: the program's bytes are UTF-8, else 8-bit
  ~VirtualScreen();
  VirtualScreen(const VirtualScreen&) = delete;
  VirtualScreen& operator=(const VirtualScreen&) = delete;

  void feed(std::string_view bytes);        // what the program wrote
  std::string glyph(int r, int c) const;    // the cell's character in UTF-8, a blank as a space
  std::string row(int r) const;             // the row's glyphs, trailing spaces dropped
  int attr(int r, int c) const;             // its colour as a DOS attribute (default grey on black)
  std::string text() const;                 // every row as libvterm reads it, joined by newlines
  bool shows(std::string_view text) const;  // true when text stands on the screen

 private:
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
};

// A child process, killed and reaped at destruction if it still runs.
class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess() { stop(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Forks a child that runs in_child, which must exec or _exit; throws when it cannot fork.
  void start(const std::function<void()>& in_child);
  // The same on a new pseudo-terminal of kRows by kCols; returns the descriptor of its master end.
  int start_on_pty(const std::function<void()>& in_child);
  bool has_exited();                            // reaps it, without waiting, once it has ended
  int exit_code() const { return exit_code_; }  // its status, or 128 + its signal; -1 until then
  pid_t pid() const { return pid_; }
  void signal(int sig) const;
  void stop();  // kills and reaps it if it still runs

 private:
  pid_t pid_ = -1;
  bool has_exited_ = false;
  int exit_code_ = -1;
};

// Milliseconds from now to deadline, 0 once it has passed.
int ms_left(std::chrono::steady_clock::time_point deadline);

enum class ReadResult { Data, Timeout, Ended };

// Waits up to timeout_ms for fd to be readable and appends what it reads to out; Ended when the
// other end has closed the line.
ReadResult read_line(int fd, int timeout_ms, std::string& out);

// A program started in dir on a pseudo-terminal, in a UTF-8 locale with TERM=xterm, its output
// drawn on a VirtualScreen.
class PtyTerminal {
 public:
  // args[0] is the program's path, the rest its arguments.
  PtyTerminal(const std::filesystem::path& dir, const std::vector<std::string>& args);
  ~PtyTerminal();
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  // Reads the program's output until the screen shows text; false at the deadline or when the
  // line ends first.
  bool wait_for(std::string_view text, int deadline_ms = kDeadlineMs);
  void type(std::string_view keys);  // the caller's keys; a test failure when not all written
  void hang_up();                    // closes our end of the line
  // Waits for the program to end, reading its output meanwhile: its exit code, or -1 at the
  // deadline.
  int wait_exit(int deadline_ms = kDeadlineMs);
  void signal(int sig) const { child_.signal(sig); }
  struct termios terminal_settings() const;  // the pseudo-terminal's settings as they are now
  const VirtualScreen& screen() const { return screen_; }

 private:
  bool pump(int timeout_ms);  // false once the line has ended

  ChildProcess child_;
  int master_ = -1;
  VirtualScreen screen_{true};
};

}  // namespace pty_test
