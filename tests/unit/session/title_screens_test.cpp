// The session frame: the title screen, the start-up sequence with the new-week notice over the
// title, the closing screen with and without the day's-end box, and the session-end hook saving
// only what start-up has established.
#include "session/title_screens.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "data_files.h"
#include "door.h"
#include "store/day.h"
#include "store/high_scores.h"
#include "store/state.h"
#include "support/harness.h"
#include "trott_version.h"

using namespace game;

namespace {

// The label is 22 characters long, so centring it from column 40 - 22 / 2 puts its first character
// in column 29, where the tests look for it.
constexpr char kLabel[] = "Trottarine 'Lite' v1.0";

// Must run after the Harness is made, because the relative names land in the directory it works
// in. The help file has a NEW WEEK topic, so the week check stops on that notice until a key
// arrives.
void write_files() {
  std::FILE* out = std::fopen("horse.dat", "wb");
  // Three races of up to 12 runners, with no horse running twice in a day, can need 36 horses, so
  // 48 are enough for any card.
  for (int k = 0; k < 48; ++k) {
    HorseData horse{};
    std::snprintf(horse.Name, sizeof horse.Name, "Horse %d", k);
    std::fwrite(&horse, sizeof horse, 1, out);
  }
  std::fclose(out);
  out = std::fopen("online.hlp", "wb");
  std::fputs("~NEW WEEK\r\nA new week at the track.\r\n", out);
  std::fclose(out);
}

// Puts the globals back to a caller not yet looked up: record_number 0 stands for no player
// record, and the day counts as not established. Without this, state left by an earlier test could
// be saved by the session-end hook.
void fresh_session_state(const char* name) {
  std::snprintf(od_control.user_name, sizeof od_control.user_name, "%s", name);
  PDat = PlayerData{};
  DayDat = DayData{};
  record_number = 0;
  reset_day_state();
}

// A missing file gives 0, the same as an empty one, so tests that need a file to be absent ask
// exists() instead.
std::uintmax_t size_of(const char* name) {
  std::error_code error;
  const auto size = std::filesystem::file_size(name, error);
  return error ? 0 : size;
}

}  // namespace

TEST(TitleScreens, TitleScreenLinesAndItsWait) {
  {
    test::Harness h;
    const auto start_s = h.calendar_time();
    EXPECT_EQ(h.run(TitleScreen), -1);
    EXPECT_EQ(h.text_at(2, 28, 23), "Trottarine Horse Racing");
    EXPECT_EQ(h.attr_at(2, 28), 0x0B);
    EXPECT_EQ(h.text_at(3, 40 - 22 / 2, 22), kLabel);
    EXPECT_EQ(h.attr_at(3, 29), 0x07);
    EXPECT_NE(h.row_text(4).find("Trottarine"), std::string::npos);
    EXPECT_EQ(h.row_text(6),
              std::string(26, ' ') + "Trottarine " + kTrottVersion + ", a horse-racing door")
        << "without HomePage, the second maker line names the door and its version";
    // With no key typed the title ends by itself after about five seconds, give or take one.
    EXPECT_GE(h.calendar_time() - start_s, 4);
    EXPECT_LE(h.calendar_time() - start_s, 6);
  }
  test::Harness keyed;
  // A key 300 ms in cuts that wait short, so the whole run stays under a second.
  keyed.type_at(300, " ");
  const auto keyed_start = keyed.now_ms();
  keyed.run(TitleScreen);
  EXPECT_LT(keyed.now_ms() - keyed_start, 1000);
}

TEST(TitleScreens, StartUpShowsTheNewWeekOverTheTitle) {
  test::Harness h;
  write_files();
  fresh_session_state("New Caller");
  // Two keys are needed, one for each stop: the first ends the title's wait, the second closes the
  // notice drawn over it.
  h.type_when("Trottarine Horse Racing", "x");
  h.type_when("A new week at the track.", "y");
  std::string title;
  std::string label;
  EXPECT_EQ(h.run([&] {
    initialize();
    // Read before the session-end hook clears the screen.
    title = h.text_at(2, 28, 23);
    label = h.text_at(3, 29, 22);
  }),
            -1);
  EXPECT_NE(h.wire().find("A new week at the track."), std::string::npos);
  // The notice's window was drawn over the title screen and gave it back when it closed.
  EXPECT_EQ(title, "Trottarine Horse Racing");
  EXPECT_EQ(label, kLabel);
  EXPECT_EQ(od_control.od_before_exit, &FinalFunction);
  EXPECT_FALSE(od_control.od_status_on);
  EXPECT_EQ(od_control.od_menu_title_col, 0x1F);
  EXPECT_EQ(od_control.od_menu_highlight_col, 0x30);
  EXPECT_EQ(od_control.od_menu_highkey_col, 0x39);
  // Records are numbered from 0 and the new caller gets number 1, so the file also has room for a
  // record 0 ahead of the caller's.
  EXPECT_EQ(size_of("player.dat"), 114u);
  EXPECT_EQ(size_of("temp/1.dat"), 9082u);
  EXPECT_EQ(record_number, 1u);
  EXPECT_EQ(PDat.CashOnHand, 1000.0);
}

TEST(TitleScreens, HangUpBeforeTheDayIsDrawnSavesOnlyThePlayer) {
  test::Harness h;
  write_files();
  fresh_session_state("New Caller");
  h.type_when("Trottarine Horse Racing", "x");
  // The title is dismissed by its key as soon as it shows, so three seconds in the notice is up,
  // and no second key is typed. The player record exists by then, but the card does not.
  h.hang_up_at(3000);  // while the new-week notice waits for its key
  h.run([] { initialize(); });
  EXPECT_EQ(size_of("player.dat"), 114u);
  EXPECT_FALSE(std::filesystem::exists("temp/1.dat"));
}

TEST(TitleScreens, HangUpDuringTheTitleSavesNothing) {
  test::Harness h;
  write_files();
  fresh_session_state("Early Leaver");
  // One second falls inside the title's wait of about five, before any player record is found, so
  // record_number is still 0 when the hook runs.
  h.hang_up_at(1000);
  h.run([] { initialize(); });
  EXPECT_FALSE(std::filesystem::exists("player.dat")) << "record 0 must not be written";
  EXPECT_FALSE(std::filesystem::exists("temp"));
}

// The line drops while the login reads the caller's record (the session-end hook runs inside that
// read): the hook writes no record it has not read, so the stored one stays as it was.
TEST(TitleScreens, HangUpWhileTheLoginReadsTheRecordKeepsIt) {
  test::Harness h;
  write_files();
  fresh_session_state("Amy");
  PlayerData records[2] = {};
  std::snprintf(records[0].Name, sizeof records[0].Name, "%s\r\n", kLabel);
  std::snprintf(records[1].Name, sizeof records[1].Name, "Amy");
  records[1].CashOnHand = 777.0;
  std::FILE* out = std::fopen("player.dat", "wb");
  std::fwrite(records, sizeof records, 1, out);
  std::fclose(out);
  h.type_when("Trottarine Horse Racing", "x");
  int reads = 0;
  test::FaultPlan plan([&reads](door::FileStep step, const std::string& path) {
    if (step == door::FileStep::Open && path == "player.dat" && ++reads == 2) {
      od_exit(1, FALSE);  // as a lost carrier found by the read's service of the door
    }
    return door::FileFault::None;
  });
  EXPECT_EQ(h.run([] { initialize(); }), 1);
  ASSERT_EQ(reads, 2) << "the login read the record";
  PlayerData stored[2] = {};
  std::FILE* in = std::fopen("player.dat", "rb");
  ASSERT_EQ(std::fread(stored, sizeof stored, 1, in), 1u);
  std::fclose(in);
  EXPECT_STREQ(stored[1].Name, "Amy");
  EXPECT_EQ(stored[1].CashOnHand, 777.0);
}

TEST(TitleScreens, ClosingScreen) {
  struct Case {
    std::uint8_t races_completed;
    bool box;
    int prompt_row;
  };
  // With all three races run the box appears and pushes the prompt down to row 23; after one race
  // there is no box and the prompt sits on row 15.
  for (const Case c : {Case{3, true, 23}, Case{1, false, 15}}) {
    test::Harness h;
    fresh_session_state("Closer");
    // Cash less debt, 1500 - 200, gives the net worth of 1300 that the screen must show.
    PDat.CashOnHand = 1500.0;
    PDat.TotalDebt = 200.0;
    DayDat.RacesCompleted = c.races_completed;
    h.run([] { UpdateHighScores(1300.0); });
    // Hanging up five seconds into the 25-second pause leaves the first page on the screen for the
    // checks below, before the bulletin replaces it.
    h.hang_up_at(h.now_ms() + 5000);  // during the first pause
    h.run(EndTitleScreen);
    EXPECT_EQ(h.text_at(2, 31, 18), "Thanks for playing");
    EXPECT_EQ(h.text_at(3, 29, 22), kLabel);
    EXPECT_NE(h.row_text(5).find("Trottarine"), std::string::npos);
    // "Your Net Worth: $1,300.00" is 25 characters, centred from column 40 - 25 / 2.
    EXPECT_EQ(h.text_at(12, 28, 25), "Your Net Worth: $1,300.00");
    EXPECT_EQ(h.attr_at(12, 28), 0x0B);
    // "Your Net Worth: " takes 16 columns from 28, so column 44 holds the dollar sign, where the
    // amount's own colour begins.
    EXPECT_EQ(h.attr_at(12, 44), 0x0A);
    EXPECT_EQ(h.screen_shows("Trottarine is now closed for the day"), c.box);
    if (c.box) {
      EXPECT_EQ(h.text_at(18, 21, 23), "for more racing action!");
      EXPECT_EQ(h.attr_at(15, 21), 0x1E);
    }
    EXPECT_EQ(h.text_at(c.prompt_row, 1, 28), "Press any key to continue...") << h.screen_dump();

    // Both pauses end by themselves: 25 and 30 seconds, the bulletin shown in between.
    h.new_session();
    const auto start_s = h.calendar_time();
    EXPECT_EQ(h.run(EndTitleScreen), -1);
    EXPECT_GE(h.calendar_time() - start_s, 53);
    EXPECT_LE(h.calendar_time() - start_s, 56);
    EXPECT_TRUE(std::filesystem::exists("highscor.asc"));
    EXPECT_TRUE(h.screen_shows("HIGH ROLLERS LIST")) << h.screen_dump();
  }
}

// door.cfg's HomePage replaces the home-page line on both screens: from column 27 of the title
// screen while it fits there, centred otherwise, and centred on row 7 of the closing screen.
TEST(TitleScreens, HomePageLineOnBothScreens) {
  struct Case {
    std::string text;
    int title_column;
  };
  const std::string longest(78, 'w');
  // From column 27, 54 characters end exactly at column 80. One more would not fit, so 55 are
  // centred from 40 - 55 / 2 = 13, and 78 from 40 - 39 = 1.
  for (const Case& c : {Case{"telnet://bbs.example.org:2323", 27}, Case{std::string(54, 'x'), 27},
                        Case{std::string(55, 'y'), 13}, Case{longest, 1}}) {
    test::Harness h;
    std::snprintf(od_control.od_home_page, sizeof od_control.od_home_page, "%s", c.text.c_str());
    h.type_at(100, " ");
    h.run(TitleScreen);
    EXPECT_EQ(h.text_at(6, c.title_column, static_cast<int>(c.text.size())), c.text);
    // Screen columns count from 1 and string positions from 0, hence the - 1. This shows that
    // nothing is left over to the left of the line.
    EXPECT_EQ(h.row_text(6).find_first_not_of(' '), static_cast<std::size_t>(c.title_column - 1));
    EXPECT_EQ(h.row_text(7), "") << "a long line must not wrap onto the next row";

    fresh_session_state("Closer");
    h.hang_up_at(h.now_ms() + 5000);
    h.run(EndTitleScreen);
    // The closing screen centres even a short line: the 29-character address starts at 40 - 14 =
    // 26 here, but at 27 on the title.
    const int closing_column = 40 - static_cast<int>(c.text.size()) / 2;
    EXPECT_EQ(h.text_at(7, closing_column, static_cast<int>(c.text.size())), c.text)
        << h.screen_dump();
  }
}
