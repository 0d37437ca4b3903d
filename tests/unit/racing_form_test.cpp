// The racing form: history lines (also from damaged entries), the unraced horse, and the prompts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "play_day_fixture.h"
#include "racing_form.h"
#include "state.h"
#include "support/harness.h"

namespace {

// Writes the lines as consecutive fixed-size records from the start of the file, so a line's index
// in the array is the number a history entry uses to refer to it.
void write_top_three(const char* const* lines, int count) {
  std::FILE* file = std::fopen("topthree.dat", "wb");
  for (int i = 0; i < count; ++i) {
    TopThreeData line{};
    // At most 40 characters are copied and no terminator is added at full length. The 45-character
    // line in the first test is therefore cut after "Abcdefghijklm" in its second name.
    std::memcpy(line.TopThreeFinishers, lines[i], std::min<std::size_t>(40, std::strlen(lines[i])));
    line.Used = 1;
    std::fwrite(&line, sizeof line, 1, file);
  }
  std::fclose(file);
}

// Takes the time first, whereas the record starts with the length. The initializer is positional,
// so its order must follow the struct's fields.
HorseHistoricalData entry(std::int32_t time, std::uint8_t length, std::uint8_t condition,
                          std::uint8_t place, std::uint8_t margin, std::uint8_t jockey,
                          std::uint32_t line) {
  return {length, time, condition, place, margin, jockey, line};
}

// For a text of blanks only, find_last_not_of gives npos and adding 1 wraps to 0, so everything is
// erased and an empty row compares equal to "".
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
  // Length 9, condition 7 and jockey 25 each print as "?", while place 0 and the margin still
  // print as numbers: 255 shows as 127, just as 7 shows as 3 in the first entry.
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
  // The date starts in column 2 and the top-three line in column 39, each with its own colour.
  EXPECT_EQ(h.attr_at(9, 2), 0x0E);
  EXPECT_EQ(h.attr_at(9, 39), 0x07);
  EXPECT_EQ(h.row_text(13), "");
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
  // Record 12 is horse 1 of race 2, because each race's records start at a multiple of 12.
  HorseData raced = play_day::read_horse(12);
  raced.HorseHistory[0] = entry(826000000, 3, 2, 1, 2, 4, 0);
  play_day::write_horse(12, raced);

  h.type("4\r2\r");                              // no race 4: asked again; then race 2
  h.type_when("RACE 2: 7 furlongs", "13\r1\r");  // race 2 has 12 horses
  // The q leaves the history, then one blank answer leaves the horse prompt and another the race
  // prompt.
  h.type_when("Runner 12,Runner 13,Runner 14", "q\r\r");
  EXPECT_EQ(h.run(ViewRacingForm), -1);
  EXPECT_GT(+DayDat.ToPostTime, 0) << "left by the player, not by post time\n" << h.screen_dump();
  EXPECT_FALSE(h.screen_shows("View Racing Form"));
}

TEST(RacingForm, PostTimeClosesEveryScreen) {
  test::Harness h;
  play_day::set_up_day();
  DayDat.ToPostTime = 20;
  // These keys open the history of horse 1 in race 1. No more input follows, so only the clock
  // reaching 0 can close the screens.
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
  // The last record is 12 * (race - 1) + runners - 1; for race 3 that is 24 + 6 - 1 = 29.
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
    // Pointers are taken only once texts is complete, since growing it could move the strings and
    // leave them dangling.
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
    // If the history never appears, these keys are not sent and the clock runs down to 0, which
    // the ToPostTime check below reports.
    h.type_when(shown, "q\r\r");
    EXPECT_EQ(h.run(ViewRacingForm), -1);
    EXPECT_GT(+DayDat.ToPostTime, 0) << "the last horse's history never showed\n"
                                     << h.screen_dump();
    EXPECT_EQ(h.wire().find("Line of " + play_day::horse_name(c.last_record + 1)),
              std::string::npos);
    EXPECT_EQ(h.wire().find("This Horse has not been raced yet."), std::string::npos);
  }
}
