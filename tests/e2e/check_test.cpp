// End-to-end: the real tt_dos on a door directory that a first caller made. The directory is
// damaged; `tt_dos check` says where, changing nothing; `tt_dos check --repair` mends it; a caller
// then plays in it. Damaged once more, the game mends the day file itself at the next login.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "shell_run.h"
#include "support/pty_terminal.h"

#ifndef TT_DOS_PATH
#error "TT_DOS_PATH names the game"
#endif

namespace {

namespace fs = std::filesystem;

std::string file_bytes(const fs::path& path) {
  std::string bytes;
  if (std::FILE* in = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
      bytes.append(buffer, n);
    }
    std::fclose(in);
  }
  return bytes;
}

void write_at(const fs::path& path, long offset, std::int32_t value) {
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(offset);
  file.write(reinterpret_cast<const char*>(&value), sizeof value);
}

using e2e::Output;
using e2e::run_tt_dos;

// A local session of "Check Tester": the title, the race screen, quitting, the closing screens.
void play_and_quit(const fs::path& dir, bool is_first) {
  pty_test::PtyTerminal game(dir, {TT_DOS_PATH, "local"});
  ASSERT_TRUE(game.wait_for("Enter the user's name:"));
  game.type("Check Tester\r");
  ASSERT_TRUE(game.wait_for("Trottarine Horse Racing"));
  game.type(" ");
  if (is_first) {
    ASSERT_TRUE(game.wait_for("A new week has begun at the track!"));
    game.type(" ");
    ASSERT_TRUE(game.wait_for("Welcome to the track!"));
    game.type(" ");
  }
  ASSERT_TRUE(game.wait_for("MAIN MENU"));
  game.type("q");
  ASSERT_TRUE(game.wait_for("to Quit for now (Y/N)?"));
  game.type("y");
  ASSERT_TRUE(game.wait_for("Thanks for playing"));
  game.type(" ");
  ASSERT_TRUE(game.wait_for("HIGH ROLLERS LIST"));
  game.type(" ");
  EXPECT_EQ(game.wait_exit(), 0) << "no file error on the way";
}

}  // namespace

TEST(TtDosE2E, DamagedDoorIsCheckedRepairedAndPlayedIn) {
  std::string pattern = (fs::temp_directory_path() / "trott-check-e2e-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  const fs::path source = fs::path(__FILE__).parent_path() / ".." / "..";
  fs::copy_file(source / "data" / "online.hlp", dir / "online.hlp");
  ASSERT_EQ(std::system((std::string(MAKE_STABLE_PATH) + " --seed 3 " +
                         (source / "data" / "horse_names.txt").string() + " " +
                         (dir / "horse.dat").string() + " >/dev/null")
                            .c_str()),
            0);
  play_and_quit(dir, true);
  const Output healthy = run_tt_dos(dir, "check");
  EXPECT_EQ(healthy.code, 0) << healthy.text;

  // A line-up naming a horse far past horse.dat, and a horse record cut short.
  write_at(dir / "temp" / "1.dat", 20, 1000000000);
  { std::ofstream(dir / "horse.dat", std::ios::binary | std::ios::app) << "cut short"; }
  const std::string damaged_day = file_bytes(dir / "temp" / "1.dat");
  const Output check = run_tt_dos(dir, "check");
  EXPECT_EQ(check.code, 1) << check.text;
  EXPECT_NE(check.text.find("FAIL  temp/1.dat: race 1 names horse 1000000000"), std::string::npos)
      << check.text;
  EXPECT_NE(check.text.find("FAIL  horse.dat: 9 bytes after the last whole horse"),
            std::string::npos)
      << check.text;
  EXPECT_EQ(file_bytes(dir / "temp" / "1.dat"), damaged_day) << "a plain check changes nothing";
  EXPECT_FALSE(fs::exists(dir / "backup"));

  const Output repair = run_tt_dos(dir, "check --repair");
  EXPECT_EQ(repair.code, 0) << repair.text;
  EXPECT_NE(repair.text.find("FIXED temp/1.dat: "), std::string::npos) << repair.text;
  EXPECT_NE(repair.text.find("Checked again:"), std::string::npos) << repair.text;
  ASSERT_TRUE(fs::exists(dir / "backup"));
  const fs::path backup = fs::directory_iterator(dir / "backup")->path();
  EXPECT_EQ(file_bytes(backup / "temp" / "1.dat"), damaged_day);
  EXPECT_EQ(file_bytes(backup / "horse.dat.bad"), "cut short");
  play_and_quit(dir, false);

  // Damaged again with no repair in between: the login mends the card by itself.
  write_at(dir / "temp" / "1.dat", 20, -7);
  play_and_quit(dir, false);
  EXPECT_EQ(run_tt_dos(dir, "check").code, 0);
  EXPECT_EQ(run_tt_dos(dir, "check --bogus").code, 2);
  fs::remove_all(dir);
}
