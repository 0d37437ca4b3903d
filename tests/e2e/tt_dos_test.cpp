// End-to-end: the real tt_dos in local mode in a pseudo-terminal, its screen read through libvterm.
// A first caller goes through the whole frame of a session: the name prompt, the title screen, the
// new-week notice over it, the race screen, quitting, the closing screen and the bulletin; the
// files a first login leaves behind are checked afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/pty_terminal.h"

#ifndef TT_DOS_PATH
#error "TT_DOS_PATH names the game"
#endif

namespace {

// tt_dos local on a pseudo-terminal of 80 by 25, with what it writes fed to a terminal emulator.
class LocalGame : public pty_test::PtyTerminal {
 public:
  explicit LocalGame(const std::filesystem::path& dir) : PtyTerminal(dir, {TT_DOS_PATH, "local"}) {}

  // Row r from 1, as the game counts, or -1 for the first row that holds text.
  int row_with(const std::string& text) const {
    for (int r = 1; r <= pty_test::kRows; ++r) {
      if (screen().row(r - 1).find(text) != std::string::npos) {
        return r;
      }
    }
    return -1;
  }
};

}  // namespace

TEST(TtDosE2E, FirstCallerGoesThroughTheWholeSessionFrame) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "trott-frame-e2e-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path dir = pattern;
  const std::filesystem::path source = std::filesystem::path(__FILE__).parent_path() / ".." / "..";
  std::filesystem::copy_file(source / "data" / "online.hlp", dir / "online.hlp");
  ASSERT_EQ(std::system((std::string(MAKE_STABLE_PATH) + " --seed 3 " +
                         (source / "data" / "horse_names.txt").string() + " " +
                         (dir / "horse.dat").string() + " >/dev/null")
                            .c_str()),
            0);
  {
    LocalGame game(dir);
    ASSERT_TRUE(game.wait_for("Enter the user's name:"));
    game.type("Frame Tester\r");
    ASSERT_TRUE(game.wait_for("Trottarine Horse Racing"));
    EXPECT_EQ(game.row_with("Trottarine Horse Racing"), 2);
    EXPECT_EQ(game.row_with("Trottarine 'Lite' v1.0"), 3);
    game.type(" ");  // ends the title's wait
    ASSERT_TRUE(game.wait_for("A new week has begun at the track!"));
    EXPECT_EQ(game.row_with("Trottarine Horse Racing"), 2)
        << "the notice lies over the title screen";
    game.type(" ");
    ASSERT_TRUE(game.wait_for("MAIN MENU"));
    ASSERT_TRUE(game.wait_for("Welcome to the track!"));
    ASSERT_TRUE(game.wait_for("Everyone starts the week")) << "a first visit's help is one page";
    game.type(" ");
    game.type("q");
    ASSERT_TRUE(game.wait_for("to Quit for now (Y/N)?"));
    game.type("y");
    ASSERT_TRUE(game.wait_for("Thanks for playing"));
    EXPECT_EQ(game.row_with("Your Net Worth: $1,000.00"), 12);
    game.type(" ");
    ASSERT_TRUE(game.wait_for("HIGH ROLLERS LIST"));
    ASSERT_TRUE(game.wait_for("Frame Tester"));
    game.type(" ");
    EXPECT_EQ(game.wait_exit(), 0);
  }
  EXPECT_EQ(std::filesystem::file_size(dir / "player.dat"), 114u);
  EXPECT_EQ(std::filesystem::file_size(dir / "temp" / "1.dat"), 9082u);
  EXPECT_TRUE(std::filesystem::exists(dir / "highscor.asc"));
  std::filesystem::remove_all(dir);
}
