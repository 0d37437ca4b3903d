// The race and its payoff on the screen, in the harness: the track, names, horses and finish line;
// the results box; and a session broken off in the middle of a race or after it, which comes back
// at post time and must neither restart the race nor record it twice.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/r250.h"
#include "door.h"
#include "race/race.h"
#include "race/race_progress.h"
#include "race/results.h"
#include "screen/race_screen.h"
#include "session/play_loop.h"
#include "store/day.h"
#include "store/state.h"
#include "support/harness.h"

using namespace game;

// Packed record fields are compared by value (a unary +): the test macros bind references.
namespace {

// The race the tests drive, standing for the one the play loop owns for a session.
Race the_race;

constexpr std::int64_t kRaceDay = 851212800;  // 22 December 1996, 00:00 UTC

void write_stable() {
  std::FILE* file = std::fopen("horse.dat", "wb");
  for (int n = 0; n < 48; ++n) {
    HorseData horse{};
    std::snprintf(horse.Name, sizeof horse.Name, "Runner %02d", n);
    horse.Factor_Speed = horse.Factor_Constitution = horse.Factor_Endurance = (n * 37) % 101;
    horse.Factor_Raining = horse.Factor_Mud = horse.Factor_Normal = horse.Factor_Dry =
        (n * 53) % 101;
    std::fwrite(&horse, sizeof horse, 1, file);
  }
  std::fclose(file);
}

// The second race of the day, n horses over the given distance, at post time, horses in the gate.
void post_time(std::uint8_t n, std::uint8_t length) {
  DayDat = {};
  DayDat.RacesCompleted = 1;
  DayDat.ToPostTime = 0;
  for (int race = 0; race < 3; ++race) {
    Lineup& lineup = DayDat.TodaysLineup[race];
    lineup.RaceLength = length;
    lineup.TrackCondition = 2;
    for (int slot = 0; slot < 12; ++slot) {
      lineup.slot[slot] = slot < n ? race * 12 + slot : -1;
      lineup.jockey[slot] = static_cast<std::uint8_t>(slot);
    }
  }
  HorsesThisRace = n;
  const std::string cwd = std::filesystem::current_path().string();
  std::snprintf(DayDatPath, sizeof DayDatPath, "%s/temp/1.dat", cwd.c_str());
  std::snprintf(TicketPath, sizeof TicketPath, "%s/temp/1.bet", cwd.c_str());
  std::filesystem::create_directories("temp");
  SetHorsesInGate();
  od_control.od_before_exit = [] { SaveDayDat(); };  // as the session-end hook saves the day
}

int entries_of(std::int32_t record) {
  HorseData horse{};
  std::FILE* file = std::fopen("horse.dat", "rb");
  std::fseek(file, record * static_cast<long>(sizeof horse), SEEK_SET);
  const bool read = std::fread(&horse, sizeof horse, 1, file) == 1;
  std::fclose(file);
  int entries = 0;
  while (read && entries < 10 && horse.HorseHistory[entries].RaceTime != 0) {
    ++entries;
  }
  return entries;
}

TEST(RaceScreen, TrackNamesHorsesAndFinishLine) {
  test::Harness h;
  h.set_calendar_time(kRaceDay + 3600);
  write_stable();
  post_time(12, 5);
  h.run([] {
    r250_init(42);
    the_race.RaceLoop(12);
  });
  EXPECT_EQ(DayDat.FinishCounter, 12);
  EXPECT_EQ(+DayDat.RaceTime, kRaceDay + 3600);
  // The infield: blue edges round a black inside, names in the horses' colours.
  EXPECT_EQ(h.attr_at(5, 13), 0x17);
  EXPECT_EQ(h.attr_at(5, 52), 0x17);
  EXPECT_EQ(h.attr_at(7, 9), 0x17);
  EXPECT_EQ(h.attr_at(7, 56), 0x17);
  EXPECT_EQ(h.attr_at(8, 50), 0x0F);
  EXPECT_EQ(h.attr_at(12, 13), 0x17);
  EXPECT_EQ(h.text_at(6, 15, 17), " 1)-Runner 12    ");
  EXPECT_EQ(h.attr_at(6, 15), 12);
  EXPECT_EQ(h.text_at(11, 33, 17), "12)-Runner 23    ");
  EXPECT_EQ(h.attr_at(11, 33), 11);
  // Every horse is drawn on its last cell in its colour; elsewhere the finish line is white.
  constexpr std::uint8_t kColour[12] = {12, 13, 2, 3, 14, 15, 6, 7, 8, 9, 10, 11};
  bool horse_on_line[24] = {};
  for (int s = 0; s < 12; ++s) {
    const screen_cell cell = DayDat.CurrentCell[s];
    EXPECT_EQ(h.attr_at(cell.row + 1, 2 * cell.column + 1), kColour[s]) << "slot " << s;
    if (cell.column == 15 && cell.row > 11) {
      horse_on_line[cell.row] = true;
    }
  }
  for (int row = 12; row < 24; ++row) {
    if (!horse_on_line[row]) {
      EXPECT_EQ(h.text_at(row + 1, 31, 1), std::string(1, "FINISH LINE "[row - 12])) << row;
      EXPECT_EQ(h.attr_at(row + 1, 31), 15) << row;
    }
  }
}

// Before a long race's horses have counted their lap the finish line is dark grey.
TEST(RaceScreen, FinishLineIsGreyWhileALapIsToRun) {
  test::Harness h;
  write_stable();
  post_time(6, 7);
  h.run([] {
    DrawTheTrack();
    the_race.InitFinishLine(6);
  });
  EXPECT_EQ(h.text_at(13, 31, 1), "F");
  EXPECT_EQ(h.attr_at(13, 31), 8);
  EXPECT_EQ(h.text_at(23, 31, 1), "E");
}

TEST(RaceScreen, ResultsBoxShowsTheKindsOffered) {
  struct Case {
    std::uint8_t race;
    const char* title;
    int title_column;
    const char* lines[4];  // screen rows 8 to 11
  };
  const Case cases[] = {
      {0,
       "RACE 1    December 22, 1996    1 mile",
       22,
       {"$2 Quinella (3 - 5)                16.60", "", "", ""}},
      {1,
       "RACE 2    December 22, 1996    1 mile",
       22,
       {"", "$2 Exacta (5 - 3)                  16.60", "",
        "$2 Daily Double (2 - 5)            22.40"}},
      {2,
       "RACE 3    December 22, 1996    1 mile",
       22,
       {"", "", "$2 Trifecta (5 - 3 - 8)            99.80", ""}},
  };
  for (const Case& c : cases) {
    test::Harness h;
    write_stable();
    post_time(8, 5);
    DayDat.RacesCompleted = c.race;
    DayDat.RaceTime = static_cast<std::int32_t>(kRaceDay + 7200);
    DayDat.DailyDoubleRace1 = 1;
    Payoffs = {4, 2, 7, 20.6f, 3.0f, 4.8f, 3.6f, 4.8f, 4.8f, 16.6f, 16.6f, 99.8f, 22.4f};
    h.run(DisplayFinishResults);
    EXPECT_EQ(h.text_at(2, c.title_column, static_cast<int>(std::strlen(c.title))), c.title);
    const int race = c.race;
    char first[64];
    std::snprintf(first, sizeof first, " 5 Runner %02d%-11s%10.2f%10.2f%10.2f", race * 12 + 4, "",
                  20.6, 3.0, 4.8);
    EXPECT_EQ(h.text_at(4, 14, static_cast<int>(std::strlen(first))), first);
    EXPECT_EQ(h.text_at(5, 47, 20), "      3.60      4.80");
    EXPECT_EQ(h.text_at(6, 57, 10), "      4.80");
    for (int row = 8; row <= 11; ++row) {
      const std::string expected = c.lines[row - 8];
      const std::string shown = h.text_at(row, 14, 40);
      EXPECT_EQ(shown, expected.empty() ? std::string(40, ' ') : expected)
          << "race " << race + 1 << " row " << row;
    }
    EXPECT_EQ(h.attr_at(1, 12), 0x2F);
    EXPECT_EQ(h.attr_at(12, 68), 0x2F);
  }
}

// The line drops in the middle of a race; at the next login the race goes on from where it stood,
// with its start time kept, and ends.
TEST(RaceScreen, ARaceBrokenOffContinuesWhereItStood) {
  test::Harness h;
  h.set_calendar_time(kRaceDay + 3600);
  write_stable();
  post_time(12, 3);
  h.hang_up_at(h.now_ms() + 12000);
  h.run([] {
    r250_init(7);
    the_race.RaceLoop(12);
  });
  const std::int32_t started = DayDat.RaceTime;
  ASSERT_EQ(started, kRaceDay + 3600);
  ASSERT_LT(DayDat.FinishCounter, 12) << "the race was broken off before its end";
  bool moved = false;
  for (int s = 0; s < 12; ++s) {
    moved = moved || DayDat.CurrentCell[s].row != 20 || DayDat.CurrentCell[s].column != 28 + s;
  }
  ASSERT_TRUE(moved);

  DayDat = {};  // what the next login finds is what the day file holds
  h.new_session();
  h.set_calendar_time(kRaceDay + 7200);
  std::FILE* file = std::fopen(DayDatPath, "rb");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(std::fread(&DayDat, sizeof DayDat, 1, file), 1u);
  std::fclose(file);
  ASSERT_EQ(+DayDat.RaceTime, started);
  const screen_cell where = DayDat.CurrentCell[0];
  h.run([] { the_race.RaceLoop(12); });
  EXPECT_EQ(+DayDat.RaceTime, started) << "a resumed race keeps its start time";
  EXPECT_EQ(DayDat.FinishCounter, 12);
  EXPECT_TRUE(where.row != 20 || where.column != 28) << "it went on from the saved cells";
}

// The line drops during the results; the next login comes back at post time: the race is not run
// again, its results stand and no horse gets it twice in its history.
TEST(RaceScreen, ARaceFinishedBeforeTheLineDroppedIsNotRunAgain) {
  test::Harness h;
  h.set_calendar_time(kRaceDay + 3600);
  write_stable();
  post_time(8, 0);
  h.run([] {
    r250_init(11);
    the_race.RaceLoop(8);
  });
  ASSERT_EQ(DayDat.FinishCounter, 8);
  std::int8_t order[12];
  std::memcpy(order, DayDat.FinishOrder, sizeof order);
  const std::int32_t started = DayDat.RaceTime;

  h.hang_up_at(h.now_ms() + 5000);  // inside the minute the results stay up
  h.run([] { PayLoop(8); });
  EXPECT_EQ(current_race_progress().stage, RaceStage::Recorded);

  h.new_session();
  h.set_calendar_time(kRaceDay + 9000);
  std::FILE* file = std::fopen(DayDatPath, "rb");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(std::fread(&DayDat, sizeof DayDat, 1, file), 1u);
  std::fclose(file);
  h.run([] {
    r250_init(99);  // another seed: a race run again would come out differently
    the_race.RaceLoop(8);
    PayLoop(8);
  });
  EXPECT_EQ(+DayDat.RaceTime, started);
  EXPECT_EQ(std::memcmp(order, DayDat.FinishOrder, sizeof order), 0);
  for (int s = 0; s < 8; ++s) {
    EXPECT_EQ(entries_of(12 + s), 1) << "slot " << s;
  }
  EXPECT_EQ(std::filesystem::file_size("topthree.dat"), sizeof(TopThreeData));
}

}  // namespace
