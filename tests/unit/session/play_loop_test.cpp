// The race screen's arithmetic: odds texts, clock speeds and the starting gate.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "race/race.h"
#include "screen/race_screen.h"
#include "session/play_loop.h"
#include "store/state.h"

using namespace game;

namespace {

std::string odds(std::uint32_t total, std::uint32_t win) {
  char text[5];
  odds_text(total, win, text);
  return text;
}

}  // namespace

TEST(PlayLoop, OddsTextFollowsItsBands) {
  struct Case {
    std::uint32_t total, win;
    const char* text;
  };
  // net pool = 0.83 T; x = (net - W) / W kept to hundredths.
  const Case cases[] = {
      {1000, 100, " 7/1"},                        // x = 7.30
      {1000, 300, " 8/5"},                        // x = 1.76
      {1000, 0, "99/1"},                          // no money on the horse
      {0, 0, "99/1"},      {100000, 10, "99/1"},  // x far above 99
      {1000, 900, " 1/5"},  // x negative: the horse holds more than the net pool
      {1000, 830, " 1/5"},  // x = 0
      {1000, 437, " 4/5"},  // x = 0.89
      {1000, 415, " 1/1"},  // x = 1.00
      {1000, 230, " 5/2"},  // x = 2.60
      {1000, 197, " 3/1"},  // x = 3.21: an even number of halves
      {1000, 170, " 7/2"},  // x = 3.88
      {1000, 138, " 5/1"},  // x = 5.01
      {10000, 84, "97/1"},  // x = 97.8
  };
  for (const Case& c : cases) {
    EXPECT_EQ(odds(c.total, c.win), c.text) << "T=" << c.total << " W=" << c.win;
  }
}

TEST(PlayLoop, ClockSpeedDoublesToSixtyFourAndHalvesToOne) {
  ClockSpeed = 1;
  const int faster[] = {2, 4, 8, 16, 32, 64, 64};
  for (int expected : faster) {
    ChangeClockSpeed(1);
    EXPECT_EQ(ClockSpeed, expected);
  }
  const int slower[] = {32, 16, 8, 4, 2, 1, 1};
  for (int expected : slower) {
    ChangeClockSpeed(0);
    EXPECT_EQ(ClockSpeed, expected);
  }
  ChangeClockSpeed(2);
  EXPECT_EQ(ClockSpeed, 1);
}

TEST(PlayLoop, GateDependsOnTheDistance) {
  struct Case {
    std::uint8_t length;
    int row0, col0, drow, dcol;
    std::int8_t order;
  };
  const Case cases[] = {
      {0, 16, 28, 0, 1, 0}, {2, 16, 28, 0, 1, 0}, {3, 20, 28, 0, 1, 0}, {4, 12, 13, 1, 0, -1},
      {5, 12, 9, 1, 0, -1}, {6, 12, 5, 1, 0, -1}, {7, 12, 1, 1, 0, -1},
  };
  for (const Case& c : cases) {
    DayDat = {};
    DayDat.RacesCompleted = 1;
    DayDat.TodaysLineup[1].RaceLength = c.length;
    DayDat.FinishCounter = 5;
    DayDat.Lengths = 9;
    std::memset(DayDat.RunStroke, 1, sizeof DayDat.RunStroke);
    std::memset(DayDat.FinishOrder, 3, sizeof DayDat.FinishOrder);
    SetHorsesInGate();
    EXPECT_EQ(+DayDat.FinishCounter, 0);
    EXPECT_EQ(+DayDat.Lengths, 0);
    for (int s = 0; s < 12; ++s) {
      EXPECT_EQ(+DayDat.CurrentCell[s].row, c.row0 + c.drow * s) << int{c.length};
      EXPECT_EQ(+DayDat.CurrentCell[s].column, c.col0 + c.dcol * s) << int{c.length};
      EXPECT_EQ(+DayDat.FinishOrder[s], c.order);
      EXPECT_EQ(+DayDat.RunStroke[s], 0);
    }
  }
}
