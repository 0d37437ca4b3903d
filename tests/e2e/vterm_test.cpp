// End-to-end: the demo door runs in a pseudo-terminal and its screen is read through libvterm, a
// real terminal emulator. Checks what only a real terminal shows: characters (UTF-8 box glyphs),
// colours, the window drawn and removed, the terminal settings restored, and each way out.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#ifndef DOOR_DEMO_PATH
#error "DOOR_DEMO_PATH names the demo door"
#endif

namespace {

constexpr int kRows = 25, kCols = 80;
constexpr int kDeadlineMs = 10000;

class DemoDoor {
 public:
  explicit DemoDoor(const std::filesystem::path& dir) {
    struct winsize size {};
    size.ws_row = kRows;
    size.ws_col = kCols;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      if (chdir(dir.c_str()) != 0) _exit(120);
      setenv("LANG", "C.UTF-8", 1);
      unsetenv("LC_ALL");
      unsetenv("LC_CTYPE");
      setenv("TERM", "xterm", 1);
      execl(DOOR_DEMO_PATH, DOOR_DEMO_PATH, static_cast<char*>(nullptr));
      _exit(121);
    }
    vt_ = vterm_new(kRows, kCols);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
  }
  ~DemoDoor() {
    if (pid_ > 0 && !has_exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    vterm_free(vt_);
  }

  // Reads the door's output until the screen shows text; false at the deadline.
  bool wait_for(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
    while (!shows(text)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !pump(static_cast<int>(left.count()))) return shows(text);
    }
    return true;
  }
  void type(const std::string& keys) { ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); }
  void hang_up() {
    close(master_);
    master_ = -1;
  }
  // Waits for the door to end; its exit code, or -1 at the deadline.
  int wait_exit() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        has_exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (master_ >= 0) {
        pump(20);  // keep draining its output while it shuts down
      } else {
        poll(nullptr, 0, 20);
      }
    }
    return -1;
  }
  void signal_door(int sig) { kill(pid_, sig); }
  struct termios terminal_settings() const {
    struct termios t {};
    tcgetattr(master_, &t);
    return t;
  }

  std::string row(int r) const {
    std::string text;
    for (int c = 0; c < kCols; ++c) text += glyph(r, c);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
  std::string glyph(int r, int c) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell);
    const std::uint32_t cp = cell.chars[0] == 0 ? ' ' : cell.chars[0];
    std::string out;
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    return out;
  }
  // The cell's colour as a DOS attribute (default colours read as grey on black).
  int attr(int r, int c) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell);
    const int fg = VTERM_COLOR_IS_INDEXED(&cell.fg) ? cell.fg.indexed.idx : 7;
    const int bg = VTERM_COLOR_IS_INDEXED(&cell.bg) ? cell.bg.indexed.idx : 0;
    static constexpr int kAnsiToDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return (kAnsiToDos[bg & 7] << 4) | kAnsiToDos[fg & 7] | (cell.attrs.bold ? 8 : 0);
  }

 private:
  bool shows(const std::string& text) const {
    for (int r = 0; r < kRows; ++r) {
      if (row(r).find(text) != std::string::npos) return true;
    }
    return false;
  }
  bool pump(int timeout_ms) {
    struct pollfd fd {master_, POLLIN, 0};
    if (poll(&fd, 1, timeout_ms) <= 0) return true;
    char buffer[4096];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    vterm_input_write(vt_, buffer, static_cast<std::size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int master_ = -1;
  bool has_exited_ = false;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
};

class DoorE2E : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "trott-e2e-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  int before_exit_calls() const {
    std::ifstream in(dir_ / "before_exit.txt");
    int calls = 0;
    in >> calls;
    return calls;
  }
  // Starts the door and logs in locally; returns once the window is on the screen.
  void start_and_show_window(DemoDoor& door) {
    ASSERT_TRUE(door.wait_for("Enter the user's name:"));
    door.type("\r");  // an empty name asks again
    ASSERT_TRUE(door.wait_for("Local session.  Enter the user's name:"));
    door.type("Sysop Sam\r");
    ASSERT_TRUE(door.wait_for("Inside the window")) << door.row(0);
  }
  std::filesystem::path dir_;
};

TEST_F(DoorE2E, WindowIsDrawnAndRemovedOnARealTerminal) {
  DemoDoor door(dir_);
  start_and_show_window(door);
  EXPECT_EQ(door.row(0), "Hello, Sysop Sam");
  // Frame of the window in yellow on blue, title centred, inside grey on blue.
  EXPECT_EQ(door.glyph(1, 4), "┌");
  EXPECT_EQ(door.glyph(1, 39), "┐");
  EXPECT_EQ(door.glyph(7, 4), "└");
  EXPECT_EQ(door.glyph(7, 39), "┘");
  EXPECT_EQ(door.glyph(4, 4), "│");
  EXPECT_NE(door.row(1).find(" Demo "), std::string::npos) << door.row(1);
  EXPECT_EQ(door.attr(1, 4), 0x1E);
  EXPECT_EQ(door.attr(1, 20), 0x1F);  // the title
  EXPECT_EQ(door.attr(5, 10) >> 4, 0x1);  // a blank shows only its background
  EXPECT_EQ(door.attr(3, 6), 0x1F);   // "Inside the window"
  EXPECT_EQ(door.row(2).substr(0, 5), "Back\xE2");  // the window covers the rest of the line

  door.type("x");
  ASSERT_TRUE(door.wait_for("Removed."));
  EXPECT_EQ(door.row(2), "Background line under the window");
  EXPECT_EQ(door.attr(2, 0), 0x1E);
  EXPECT_EQ(door.attr(2, 20), 0x1E);
  EXPECT_EQ(door.glyph(1, 4), " ");
  EXPECT_EQ(door.attr(1, 4) >> 4, 0);
  EXPECT_EQ(door.row(3), "");

  const struct termios raw = door.terminal_settings();
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO), 0u);
  door.type("y");
  EXPECT_EQ(door.wait_exit(), 0);
  EXPECT_EQ(before_exit_calls(), 1);
}

TEST_F(DoorE2E, HangUpAndSignalsEndTheSessionThroughTheExitPath) {
  for (const int way : {0, SIGTERM, SIGINT, SIGHUP}) {
    std::filesystem::remove(dir_ / "before_exit.txt");
    DemoDoor door(dir_);
    start_and_show_window(door);
    if (HasFatalFailure()) return;
    if (way == 0) {
      door.hang_up();
    } else {
      door.signal_door(way);
    }
    EXPECT_EQ(door.wait_exit(), 1) << "way " << way;
    EXPECT_EQ(before_exit_calls(), 1) << "way " << way;
  }
}

TEST_F(DoorE2E, TerminalSettingsAreRestoredOnTheWayOut) {
  DemoDoor door(dir_);
  const struct termios before = door.terminal_settings();
  start_and_show_window(door);
  door.signal_door(SIGTERM);
  // Read the settings while the pty is still open: the door restores them before it exits.
  ASSERT_NE(door.wait_exit(), -1);
  const struct termios after = door.terminal_settings();
  EXPECT_EQ(after.c_lflag & (ICANON | ECHO), before.c_lflag & (ICANON | ECHO));
  EXPECT_EQ(after.c_oflag & OPOST, before.c_oflag & OPOST);
}

}  // namespace
