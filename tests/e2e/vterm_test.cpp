// End-to-end: the demo door runs in a pseudo-terminal and its screen is read through libvterm, a
// real terminal emulator. Checks what only a real terminal shows: characters (UTF-8 box glyphs),
// colours, the window drawn and removed, the terminal settings restored, and each way out, which
// unwinds the program's body after exit processing.
#include <signal.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/pty_terminal.h"

#ifndef DOOR_DEMO_PATH
#error "DOOR_DEMO_PATH names the demo door"
#endif

namespace {

// The demo door on a pseudo-terminal, read through libvterm.
class DemoDoor : public pty_test::PtyTerminal {
 public:
  explicit DemoDoor(const std::filesystem::path& dir) : PtyTerminal(dir, {DOOR_DEMO_PATH}) {}
  std::string row(int r) const { return screen().row(r); }
  std::string glyph(int r, int c) const { return screen().glyph(r, c); }
  int attr(int r, int c) const { return screen().attr(r, c); }
};

class DoorE2E : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "trott-e2e-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  int count_in(const char* name) const {
    std::ifstream in(dir_ / name);
    int calls = -1;
    in >> calls;
    return calls;
  }
  int before_exit_calls() const { return count_in("before_exit.txt"); }
  // The session-end hook's count when the program's body was unwound; -1 when it never was.
  int unwound_after() const { return count_in("unwound.txt"); }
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
  EXPECT_EQ(door.attr(1, 20), 0x1F);                // the title
  EXPECT_EQ(door.attr(5, 10) >> 4, 0x1);            // a blank shows only its background
  EXPECT_EQ(door.attr(3, 6), 0x1F);                 // "Inside the window"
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
  EXPECT_EQ(unwound_after(), 0) << "a body that returns is left before exit processing";
}

TEST_F(DoorE2E, HangUpAndSignalsEndTheSessionThroughTheExitPath) {
  for (const int way : {0, SIGTERM, SIGINT, SIGHUP}) {
    std::filesystem::remove(dir_ / "before_exit.txt");
    std::filesystem::remove(dir_ / "unwound.txt");
    DemoDoor door(dir_);
    start_and_show_window(door);
    if (HasFatalFailure()) {
      return;
    }
    if (way == 0) {
      door.hang_up();
    } else {
      door.signal(way);
    }
    EXPECT_EQ(door.wait_exit(), 1) << "way " << way;
    EXPECT_EQ(before_exit_calls(), 1) << "way " << way;
    // The end unwinds the body's frames, after exit processing, as the harness sees it.
    EXPECT_EQ(unwound_after(), 1) << "way " << way;
  }
}

TEST_F(DoorE2E, TerminalSettingsAreRestoredOnTheWayOut) {
  // A new pseudo-terminal starts cooked (line editing, echo, output processing). Its settings are
  // not read before the door starts, because the door may already have put it in raw mode by then.
  DemoDoor door(dir_);
  start_and_show_window(door);
  const struct termios during = door.terminal_settings();
  EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u) << "the door runs the terminal raw";
  door.signal(SIGTERM);
  // Read the settings while the pty is still open: the door restores them before it exits.
  ASSERT_NE(door.wait_exit(), -1);
  const struct termios after = door.terminal_settings();
  EXPECT_EQ(after.c_lflag & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO));
  EXPECT_EQ(after.c_oflag & OPOST, static_cast<tcflag_t>(OPOST));
}

}  // namespace
