// The racing form: history lines (also from damaged entries), the unraced horse, and the prompts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/file_time.h"
#include "play_day_fixture.h"
#include "race/horse_history.h"
#include "race/racing_form.h"
#include "store/record_files.h"
#include "store/state.h"
#include "support/harness.h"

using namespace game;

namespace {

void write_top_three(const char* const* lines, int count) {
  std::FILE* file = std::fopen("topthree.dat", "wb");
  for (int i = 0; i < count; ++i) {
    TopThreeData line{};
    std::memcpy(line.TopThreeFinishers, lines[i], std::min<std::size_t>(40, std::strlen(lines[i])));
    line.Used = 1;
    std::fwrite(&line, sizeof line, 1, file);
  }
  std::fclose(file);
}

HorseHistoricalData entry(std::int32_t time, std::uint8_t length, std::uint8_t condition,
                          std::uint8_t place, std::uint8_t margin, std::uint8_t jockey,
                          std::uint32_t line) {
  return {length, time, condition, place, margin, jockey, line};
}

std::string rtrim(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace

TEST(RacingForm, HistoryShowsEachRaceAndSurvivesDamagedEntries) {
  test::Harness h;
  const char* lines[] = {"Alpha,Beta,Gamma", "Abcdefghijklmnopqrstuvwxyz,Abcdefghijklmnop,Q"};
  write_top_three(lines, 2);
  HorseData horse{};
  horse.HorseHistory[0] = entry(826000000, 5, 2, 1, 7, 3, 0);
  horse.HorseHistory[1] = entry(830000000, 7, 0, 12, 0, 19, 1);
  horse.HorseHistory[2] = entry(830000000, 0, 3, 2, 1, 0, 0);
  horse.HorseHistory[3] = entry(830000000, 9, 7, 0, 255, 25, 0);  // out of every table
  horse.HorseHistory[5] = entry(830000000, 1, 1, 1, 1, 1, 0);     // after a gap: not shown
  EXPECT_EQ(h.run([&] { show_history(&horse, 9, 1); }), -1);
  const std::string expected[] = {
      " 05Mar96      1m N  1-3   D. Ferreira Alpha,Beta,Gamma",
      " 20Apr96  1-1/8m R 12-N   V. Szabo    Abcdefghijklmnopqrstuvwxyz,Abcdefghijklm",
      " 20Apr96  5-1/2f D  2-H   A. Marchand Alpha,Beta,Gamma",
      " 20Apr96       ? ?  0-127 ?           Alpha,Beta,Gamma",
  };
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(rtrim(h.row_text(9 + i)), expected[i]) << "row " << 9 + i;
  }
  EXPECT_EQ(h.attr_at(9, 2), 0x0E);
  EXPECT_EQ(h.attr_at(9, 39), 0x07);
  EXPECT_EQ(h.row_text(13), "");
}

// A race run in 2040: its start time goes from the clock into the day, from the day into the
// runners' histories, and from horse.dat onto the form with its date, ahead of an older race. Read
// as signed, such a stamp would have counted as no race at all.
TEST(RacingForm, RaceAfter2038IsRecordedAndShownWithItsDate) {
  test::Harness h;
  play_day::set_up_day({6, 6, 6});
  HorseData veteran = play_day::read_horse(2);
  veteran.HorseHistory[0] = entry(826000000, 3, 2, 4, 6, 4, 0);
  play_day::write_horse(2, veteran);
  h.set_calendar_time(2214561600);  // 2040-03-05 12:00:00 UTC
  const std::int8_t places[6] = {2, 5, 1, 6, 3, 4};
  for (int slot = 0; slot < 6; ++slot) {
    DayDat.FinishOrder[slot] = places[slot];
    DayDat.FinishLengths[slot] = static_cast<std::uint8_t>(2 * slot);
  }
  DayDat.RaceTime = file_from_calendar(h.calendar_time());  // as the race stamps its start
  HorsesThisRace = 6;
  HorseData horse{};
  EXPECT_EQ(h.run([&] {
    SaveHorseHistory(6);
    std::int32_t record = 2;
    GetHorseRecord(&horse, &record);
    show_history(&horse, 9, 1);
  }),
            -1);
  EXPECT_EQ(calendar_from_file(horse.HorseHistory[0].RaceTime), 2214561600);
  EXPECT_EQ(rtrim(h.row_text(9)),
            " 05Mar40      1m N  1-N   C. Lindqvst Runner 2,Runner 0,Runner 4");
  EXPECT_EQ(rtrim(h.row_text(10)).substr(0, 8), " 05Mar96");
}

TEST(RacingForm, UnracedHorseSaysSo) {
  test::Harness h;
  HorseData horse{};
  h.run([&] { show_history(&horse, 9, 0); });
  EXPECT_EQ(h.text_at(9, 2, 34), "This Horse has not been raced yet.");
}

TEST(RacingForm, PromptsIgnoreNumbersOutOfRangeAndLeaveOnBlank) {
  test::Harness h;
  play_day::set_up_day();
  DayDat.ToPostTime = 200;
  const char* lines[] = {"Runner 12,Runner 13,Runner 14"};
  write_top_three(lines, 1);
  HorseData raced = play_day::read_horse(12);
  raced.HorseHistory[0] = entry(826000000, 3, 2, 1, 2, 4, 0);
  play_day::write_horse(12, raced);

  h.type("4\r2\r");                              // no race 4: asked again; then race 2
  h.type_when("RACE 2: 7 furlongs", "13\r1\r");  // race 2 has 12 horses
  h.type_when("Runner 12,Runner 13,Runner 14", "q\r\r");
  EXPECT_EQ(h.run(ViewRacingForm), -1);
  EXPECT_GT(+DayDat.ToPostTime, 0) << "left by the player, not by post time\n" << h.screen_dump();
  EXPECT_FALSE(h.screen_shows("View Racing Form"));
}

TEST(RacingForm, PostTimeClosesEveryScreen) {
  test::Harness h;
  play_day::set_up_day();
  DayDat.ToPostTime = 20;
  h.type("1\r1\r");
  EXPECT_EQ(h.run(ViewRacingForm), -1);
  EXPECT_EQ(+DayDat.ToPostTime, 0);
  EXPECT_FALSE(h.screen_shows("RACE 1"));
  EXPECT_FALSE(h.screen_shows("View Racing Form"));
}

// The last horse of each race is listed and its history shown; the number after it is refused.
// Every horse of the day has raced once, in a race whose top-three line names it.
TEST(RacingForm, LastHorseOfEachRaceIsListedAndShown) {
  struct Case {
    const char* race;
    int runners;
    int last_record;
  };
  const Case cases[] = {{"1", 8, 7}, {"2", 12, 23}, {"3", 6, 29}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "race " << c.race);
    test::Harness h;
    play_day::set_up_day();
    DayDat.ToPostTime = 200;
    std::vector<std::string> texts;
    for (int record = 0; record < play_day::kStable; ++record) {
      texts.push_back("Line of " + play_day::horse_name(record));
      HorseData horse = play_day::read_horse(record);
      horse.HorseHistory[0] = entry(826000000, 1, 2, 1, 2, 4, static_cast<std::uint32_t>(record));
      play_day::write_horse(record, horse);
    }
    std::vector<const char*> lines;
    for (const std::string& text : texts) {
      lines.push_back(text.c_str());
    }
    write_top_three(lines.data(), static_cast<int>(lines.size()));

    char listed[40];
    std::snprintf(listed, sizeof listed, "%2d) %s", c.runners,
                  play_day::horse_name(c.last_record).c_str());
    const std::string beyond = std::to_string(c.runners + 1) + "\r";
    const std::string last = std::to_string(c.runners) + "\r";
    const std::string shown = "Line of " + play_day::horse_name(c.last_record);
    h.type(std::string(c.race) + "\r");
    h.type_when(listed, beyond + last);  // the number after the last horse is asked again
    h.type_when(shown, "q\r\r");
    EXPECT_EQ(h.run(ViewRacingForm), -1);
    EXPECT_GT(+DayDat.ToPostTime, 0) << "the last horse's history never showed\n"
                                     << h.screen_dump();
    EXPECT_EQ(h.wire().find("Line of " + play_day::horse_name(c.last_record + 1)),
              std::string::npos);
    EXPECT_EQ(h.wire().find("This Horse has not been raced yet."), std::string::npos);
  }
}

// The horse history's help does what the shipped text says: H opens it, each key shows the next
// column's page in turn, and after the last page Q on the form goes back to the horses.
TEST(RacingForm, HelpWalksTheColumnsAsItsTextSays) {
  test::Harness h;
  std::filesystem::copy_file(
      std::filesystem::path(__FILE__).parent_path() / ".." / ".." / ".." / "data" / "online.hlp",
      "online.hlp");
  play_day::set_up_day();
  DayDat.ToPostTime = 200;
  h.type("1\r1\r");
  h.type_in_turn("Q) Quit            H) Help", "h");
  h.type_in_turn("Press a key for help on each column", " ");
  // One entry a page: the condition and lengths topics take two pages each.
  const char* const pages[] = {
      "Date: the day",         "Distance: f means", "Condition: the state",
      "A horse that ran well", "Finish: the place", "The margin after",
      "So 1-5 means",          "Jockey: who rode",  "The names of the first"};
  for (const char* page : pages) {
    h.type_in_turn(page, " ");
  }
  h.type_in_turn("Q) Quit            H) Help", "q");
  h.type_in_turn("View History of which", "\r\r");
  EXPECT_EQ(h.run(ViewRacingForm), -1) << h.screen_dump();
  EXPECT_EQ(h.steps_left(), 0u) << h.screen_dump();
  EXPECT_GT(+DayDat.ToPostTime, 0) << "left by the player, not by post time";
}
