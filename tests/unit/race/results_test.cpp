// After the race: the worked examples of the price rule, which kinds are priced after each race,
// the results box in the harness, and a payoff broken off by a dropped line, which the next login
// must neither run again nor record twice.
#include "race/results.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/r250.h"
#include "race/race.h"
#include "race/race_progress.h"
#include "race_day_fixture.h"
#include "store/state.h"
#include "support/harness.h"

using namespace game;

// Packed record fields are compared by value (a unary +): the test macros bind references.
namespace {

TEST(Results, CalculatePayoutWorkedExamples) {
  struct Case {
    std::uint32_t pool, sum;
    std::uint8_t shares;
    std::uint32_t total;
    double price;
    const char* why;
  };
  const Case cases[] = {
      {0, 0, 1, 1000, 0.00, "nobody backed the winner"},
      {1000, 1000, 1, 1000, 2.10, "the whole pool on the winner: the floor"},
      {80, 80, 1, 1000, 20.60, "9.375 cut to 9.37, 20.74 broken to 20.60"},
      {300, 500, 2, 1000, 3.00, "place, winner: 0.55 gives 3.10, broken to 3.00"},
      {200, 500, 2, 1000, 3.60, "place, second: 0.825 cut to 0.82, 3.64 broken to 3.60"},
      {1, 1, 1, 1, 2.10, "a lone winning dollar: less than the stake is left"},
      {10, 10, 1, 100000, 16600.00, "a long shot: 8299 a dollar"},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(CalculatePayout(c.pool, c.sum, c.shares, c.total), c.price) << c.why;
  }
}

// Places 1..3 in slots 4, 0, 7 of an 8-horse race; every pool holds money on the winners.
void set_up_race(std::uint8_t race) {
  std::memset(&DayDat, 0, sizeof DayDat);
  DayDat.RacesCompleted = race;
  const std::int8_t order[8] = {2, 5, 6, 4, 1, 7, 8, 3};
  std::memcpy(DayDat.FinishOrder, order, sizeof order);
  DayDat.TotalBets_Win = 1000;
  DayDat.Win[4] = 80;
  DayDat.TotalBets_Place = 1000;
  DayDat.Place[4] = 300;
  DayDat.Place[0] = 200;
  DayDat.TotalBets_Show = 900;
  DayDat.Show[4] = 100;
  DayDat.Show[0] = 100;
  DayDat.Show[7] = 100;
  DayDat.TotalBets_Quinella = 500;
  DayDat.Quinella[4][0] = 30;
  DayDat.Quinella[0][4] = 20;
  DayDat.TotalBets_Exacta = 500;
  DayDat.Exacta[4][0] = 50;
  DayDat.Exacta[0][4] = 400;  // the wrong order does not count
  DayDat.TotalBets_Trifecta = 500;
  DayDat.Trifecta[4][0][7] = 50;
  DayDat.TotalBets_DailyDouble = 500;
  DayDat.DailyDoubleRace1 = 2;
  DayDat.DailyDouble[2][4] = 50;
  Payoffs = {};
  Payoffs.Quinella = Payoffs.Exacta = Payoffs.Trifecta = Payoffs.DailyDouble = -1.0f;
}

TEST(Results, GetFinishResultsPricesTheFirstThree) {
  set_up_race(2);
  GetFinishResults(8);
  EXPECT_EQ(Payoffs.First, 4);
  EXPECT_EQ(Payoffs.Second, 0);
  EXPECT_EQ(Payoffs.Third, 7);
  EXPECT_FLOAT_EQ(Payoffs.First_Win, 20.60f);
  EXPECT_FLOAT_EQ(Payoffs.First_Place, 3.00f);
  EXPECT_FLOAT_EQ(Payoffs.Second_Place, 3.60f);
  // (900 - 153 - 300) / 3 = 149 a share, 1.49 on each $100: 4.98, broken to 4.80.
  EXPECT_FLOAT_EQ(Payoffs.First_Show, 4.80f);
  EXPECT_FLOAT_EQ(Payoffs.Second_Show, 4.80f);
  EXPECT_FLOAT_EQ(Payoffs.Third_Show, 4.80f);
  EXPECT_EQ(+DayDat.DailyDoubleRace1, 2) << "only the first race sets it";
}

// Each race prices only the kinds it offers; a kind not priced keeps its old value.
TEST(Results, OnlyTheKindsOfferedArePriced) {
  struct Case {
    std::uint8_t race;
    float quinella, exacta, trifecta, daily_double;
  };
  // Quinella: 50 on the pair of 500: 7.30 a dollar, 16.60. Exacta: 50 of 500, 16.60 as well.
  // Trifecta 16.60. Daily Double after the second race: 50 of 500 on (3, 5): 16.60.
  const Case cases[] = {
      {0, 16.60f, -1.0f, -1.0f, -1.0f},
      {1, -1.0f, 16.60f, -1.0f, 16.60f},
      {2, -1.0f, -1.0f, 16.60f, -1.0f},
  };
  for (const Case& c : cases) {
    set_up_race(c.race);
    GetFinishResults(8);
    EXPECT_FLOAT_EQ(Payoffs.Quinella, c.quinella) << "race " << int(c.race);
    EXPECT_FLOAT_EQ(Payoffs.Exacta, c.exacta) << "race " << int(c.race);
    EXPECT_FLOAT_EQ(Payoffs.Trifecta, c.trifecta) << "race " << int(c.race);
    EXPECT_FLOAT_EQ(Payoffs.DailyDouble, c.daily_double) << "race " << int(c.race);
  }
  set_up_race(0);
  GetFinishResults(8);
  EXPECT_EQ(+DayDat.DailyDoubleRace1, 4) << "the first race's winner is kept for the daily double";
}

TEST(Results, BoxShowsTheKindsOffered) {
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
    race_day::write_stable();
    race_day::post_time(8, 5);
    DayDat.RacesCompleted = c.race;
    DayDat.RaceTime = static_cast<std::int32_t>(race_day::kRaceDay + 7200);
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

// The line drops during the results; the next login comes back at post time: the race is not run
// again, its results stand and no horse gets it twice in its history.
TEST(Results, ARaceFinishedBeforeTheLineDroppedIsNotRunAgain) {
  Race race;  // a fresh race, as a session starts with
  test::Harness h;
  h.set_calendar_time(race_day::kRaceDay + 3600);
  race_day::write_stable();
  race_day::post_time(8, 0);
  h.run([&] {
    r250_init(11);
    race.RaceLoop(8);
  });
  ASSERT_EQ(DayDat.FinishCounter, 8);
  std::int8_t order[12];
  std::memcpy(order, DayDat.FinishOrder, sizeof order);
  const std::int32_t started = DayDat.RaceTime;

  h.hang_up_at(h.now_ms() + 5000);  // inside the minute the results stay up
  h.run([&] { PayLoop(8); });
  EXPECT_EQ(current_race_progress().stage, RaceStage::Recorded);

  h.new_session();
  h.set_calendar_time(race_day::kRaceDay + 9000);
  std::FILE* file = std::fopen(DayDatPath, "rb");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(std::fread(&DayDat, sizeof DayDat, 1, file), 1u);
  std::fclose(file);
  h.run([&] {
    r250_init(99);  // another seed: a race run again would come out differently
    race.RaceLoop(8);
    PayLoop(8);
  });
  EXPECT_EQ(+DayDat.RaceTime, started);
  EXPECT_EQ(std::memcmp(order, DayDat.FinishOrder, sizeof order), 0);
  for (int s = 0; s < 8; ++s) {
    EXPECT_EQ(race_day::entries_of(12 + s), 1) << "slot " << s;
  }
  EXPECT_EQ(std::filesystem::file_size("topthree.dat"), sizeof(TopThreeData));
}

}  // namespace
