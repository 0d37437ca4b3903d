// The child's line and the terminal emulator. The child runs in its own data directory; we keep
// the other end of its line and feed everything read from it to libvterm.
#include "support/pty_terminal.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "door/cp437.h"

namespace pty_test {

using Clock = std::chrono::steady_clock;

VirtualScreen::VirtualScreen(bool is_utf8) {
  vt_ = vterm_new(kRows, kCols);
  vterm_set_utf8(vt_, is_utf8 ? 1 : 0);
  screen_ = vterm_obtain_screen(vt_);
  // libvterm wants a screen reset before its first use; the 1 asks for a hard reset.
  vterm_screen_reset(screen_, 1);
}

VirtualScreen::~VirtualScreen() {
  // The screen belongs to vt_ and is freed with it.
  vterm_free(vt_);
}

// The emulator keeps its parser state between calls, so an escape sequence or UTF-8 character may
// be split over two feeds.
void VirtualScreen::feed(std::string_view bytes) {
  vterm_input_write(vt_, bytes.data(), bytes.size());
}

std::string VirtualScreen::glyph(int r, int c) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell);
  std::string out;
  // libvterm marks a cell with nothing in it by a zero first character. Combining characters after
  // the first are left out.
  door::append_utf8(out, cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]));
  return out;
}

std::string VirtualScreen::row(int r) const {
  std::string text;
  for (int c = 0; c < kCols; ++c) {
    text += glyph(r, c);
  }
  while (!text.empty() && text.back() == ' ') {
    text.pop_back();
  }
  return text;
}

int VirtualScreen::attr(int r, int c) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell);
  // The default colours are not indexed, and become 7 on 0.
  const int fg = VTERM_COLOR_IS_INDEXED(&cell.fg) ? cell.fg.indexed.idx : 7;
  const int bg = VTERM_COLOR_IS_INDEXED(&cell.bg) ? cell.bg.indexed.idx : 0;
  // ANSI and DOS number the colours with red and blue swapped. Bold ANSI red (1) on blue (4)
  // becomes 4 on 1 plus 8 for brightness, that is 0x1C.
  static constexpr int kAnsiToDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return (kAnsiToDos[bg & 7] << 4) | kAnsiToDos[fg & 7] | (cell.attrs.bold ? 8 : 0);
}

std::string VirtualScreen::text() const {
  std::string out;
  for (int row = 0; row < kRows; ++row) {
    // A UTF-8 character takes up to 4 bytes, so 80 cells of one character each need at most 320.
    char line[kCols * 4 + 1];
    VTermRect rect{row, row + 1, 0, kCols};
    const std::size_t n = vterm_screen_get_text(screen_, line, sizeof line - 1, rect);
    out.append(line, n);
    out += '\n';
  }
  return out;
}

bool VirtualScreen::shows(std::string_view text) const {
  return this->text().find(text) != std::string::npos;
}

void ChildProcess::start(const std::function<void()>& in_child) {
  pid_ = fork();
  if (pid_ == 0) {
    in_child();
    // Reached when in_child returns, for example after a failed exec. _exit keeps the child from
    // running on into the parent's test code and exit handlers.
    _exit(121);
  }
  if (pid_ < 0) {
    throw std::runtime_error("fork");
  }
}

int ChildProcess::start_on_pty(const std::function<void()>& in_child) {
  struct winsize size {};
  // The size is given to forkpty so that the child finds 25 by 80 from its first query.
  size.ws_row = kRows;
  size.ws_col = kCols;
  int master = -1;
  pid_ = forkpty(&master, nullptr, nullptr, &size);
  if (pid_ == 0) {
    in_child();
    _exit(121);
  }
  if (pid_ < 0) {
    throw std::runtime_error("forkpty");
  }
  return master;
}

bool ChildProcess::has_exited() {
  int status = 0;
  // With WNOHANG waitpid gives 0 while the child runs. A child can be reaped just once, so its
  // status is kept here; death by SIGKILL (9) gives 137.
  if (pid_ > 0 && !has_exited_ && waitpid(pid_, &status, WNOHANG) == pid_) {
    has_exited_ = true;
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return has_exited_;
}

void ChildProcess::signal(int sig) const {
  kill(pid_, sig);
}

void ChildProcess::stop() {
  if (pid_ > 0 && !has_exited_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    // Makes a second stop, such as the one from the destructor, do nothing. exit_code_ stays -1
    // for a child ended this way.
    has_exited_ = true;
  }
}

int ms_left(Clock::time_point deadline) {
  // The cast drops fractions, so with less than a millisecond left the deadline counts as passed.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

ReadResult read_line(int fd, int timeout_ms, std::string& out) {
  struct pollfd ready {
    fd, POLLIN, 0
  };
  if (poll(&ready, 1, timeout_ms) <= 0) {
    return ReadResult::Timeout;
  }
  char buffer[8192];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  // On Linux, reading the master end after the child's side has closed fails with EIO instead of
  // giving 0, so an error counts as the end too.
  if (n <= 0) {
    return ReadResult::Ended;
  }
  out.append(buffer, static_cast<std::size_t>(n));
  return ReadResult::Data;
}

PtyTerminal::PtyTerminal(const std::filesystem::path& dir, const std::vector<std::string>& args) {
  // Everything the child needs is built before the fork.
  std::vector<char*> argv;
  for (const std::string& arg : args) {
    argv.push_back(const_cast<char*>(arg.c_str()));
  }
  // execv finds the end of the arguments by this null pointer. The others point into args.
  argv.push_back(nullptr);
  master_ = child_.start_on_pty([&] {
    // Done before execv, so a relative program path is looked up from dir. Exit code 120 means the
    // directory could not be entered, 121 that execv failed.
    if (chdir(dir.c_str()) != 0) {
      _exit(120);
    }
    setenv("LANG", "C.UTF-8", 1);
    // LC_ALL and LC_CTYPE take precedence over LANG, so inherited values would override the UTF-8
    // locale.
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    setenv("TERM", "xterm", 1);
    execv(argv[0], argv.data());
  });
}

PtyTerminal::~PtyTerminal() {
  child_.stop();
  // master_ is -1 after hang_up, which has closed it already.
  if (master_ >= 0) {
    close(master_);
  }
}

bool PtyTerminal::wait_for(std::string_view text, int deadline_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(deadline_ms);
  // The screen is checked before reading, so a text already shown returns at once. A pump that
  // merely times out counts as a live line, and the loop looks at the deadline again.
  while (!screen_.shows(text)) {
    const int left = ms_left(deadline);
    if (left <= 0 || !pump(left)) {
      return screen_.shows(text);
    }
  }
  return true;
}

void PtyTerminal::type(std::string_view keys) {
  ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

void PtyTerminal::hang_up() {
  // Closing the master end is a hang-up to the child's terminal, which the kernel signals with
  // SIGHUP.
  close(master_);
  master_ = -1;
}

int PtyTerminal::wait_exit(int deadline_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(deadline_ms);
  while (ms_left(deadline) > 0) {
    if (child_.has_exited()) {
      return child_.exit_code();
    }
    if (master_ >= 0) {
      // A child whose output is not read can block on a full line and fail to exit.
      pump(20);  // keep draining its output while it shuts down
    } else {
      // With no line left to read, poll on no descriptors is just a 20 ms sleep between checks.
      poll(nullptr, 0, 20);
    }
  }
  return -1;
}

struct termios PtyTerminal::terminal_settings() const {
  struct termios t {};
  tcgetattr(master_, &t);
  return t;
}

bool PtyTerminal::pump(int timeout_ms) {
  std::string bytes;
  const ReadResult result = read_line(master_, timeout_ms, bytes);
  // After a timeout or at the end bytes is empty, and feeding it changes nothing.
  screen_.feed(bytes);
  return result != ReadResult::Ended;
}

}  // namespace pty_test
