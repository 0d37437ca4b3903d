// The race screen: its layout, the odds column from the win pool, the odds texts and the clock
// speeds.
#include "screen/race_screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "play_day_fixture.h"
#include "store/state.h"
#include "support/harness.h"

using namespace game;

namespace {

// Wraps odds_text, which fills a caller's buffer, so a case can compare a returned string. The
// buffer holds four characters and the terminating null, and shorter odds carry a leading blank,
// as in " 7/1".
std::string odds(std::uint32_t total, std::uint32_t win) {
  char text[5];
  odds_text(total, win, text);
  return text;
}

}  // namespace

TEST(RaceScreen, ShowsCardMoneyAndMenu) {
  test::Harness h;
  play_day::set_up_day();
  // Net worth is cash less debt: 1234.50 - 150.00 gives the $1,084.50 expected below, and the cash
  // figure is large enough to need a thousands comma.
  PDat.CashOnHand = 1234.5;
  PDat.TotalDebt = 150.0;
  EXPECT_EQ(h.run(DisplayPlayMenu), -1);
  EXPECT_EQ(HorsesThisRace, 8);
  struct Text {
    int row, column;
    const char* text;
    std::uint8_t attr;
  };
  const Text texts[] = {
      {2, 3, "Race:  1", 0x1E},
      {2, 14, "Length: 1 mile", 0x1E},
      {2, 38, "Conditions: Normal", 0x1E},
      {2, 60, "To Post Time: 00:00", 0x1E},
      {4, 3, "[Name of Horse]", 0x1E},
      {4, 52, "[Jockey]", 0x1E},
      {4, 71, "[Odds]", 0x1E},
      {5, 2, " 1) Runner 0", 0x1F},
      {5, 50, "A. Marchand", 0x1F},
      {12, 2, " 8) Runner 7", 0x1F},
      {12, 50, "H. Osei", 0x1F},
      {18, 1, "Cash:", 0x0A},
      {18, 7, "$1,234.50", 0x0F},
      {18, 30, "Debt:", 0x0A},
      {18, 36, "$150.00", 0x0F},
      {18, 47, "Net Worth:", 0x0A},
      {18, 58, "$1,084.50", 0x0F},
      {20, 2, "B) Betting Menu               V) View Racing Form           H) Help", 0x3E},
      {21, 2, "F) Faster Post Time Clock     $) Visit the Bank", 0x3E},
      {22, 2, "S) Slower Post Time Clock     Q) Quit", 0x3E},
  };
  for (const Text& t : texts) {
    // Only as many columns as the expected text has are read back, so whatever stands to its right
    // goes unchecked. The colour is checked at the first column alone.
    const int length = static_cast<int>(std::string(t.text).size());
    EXPECT_EQ(h.text_at(t.row, t.column, length), t.text);
    EXPECT_EQ(h.attr_at(t.row, t.column), t.attr) << t.text;
  }
  // Horses are listed from row 5, so eight of them end at row 12 and a ninth would land here.
  EXPECT_EQ(h.text_at(13, 2, 4), "    ") << "no ninth horse";
  // Where char is signed, 218 would read back as -38, so the cast is needed before comparing.
  EXPECT_EQ(static_cast<unsigned char>(h.text_at(1, 1, 1)[0]), 218u);
  EXPECT_EQ(h.attr_at(1, 1), 0x1E);
  EXPECT_EQ(static_cast<unsigned char>(h.text_at(19, 1, 1)[0]), 218u);
  EXPECT_EQ(h.attr_at(19, 1), 0x3F);
  EXPECT_TRUE(h.screen_shows(" TROTTARINE "));
  EXPECT_TRUE(h.screen_shows(" MAIN MENU "));
}

TEST(RaceScreen, OddsColumnFromTheWinPool) {
  test::Harness h;
  play_day::set_up_day();
  // Three horses fill rows 5 to 7, which is why row 8 must stay blank below.
  HorsesThisRace = 3;
  DayDat.TotalBets_Win = 1000;
  DayDat.Win[0] = 100;
  DayDat.Win[1] = 300;
  h.run(UpdateOddsDisplay);
  // The net pool is 830, so the first horse gives (830 - 100) / 100 = 7.30 and the second (830 -
  // 300) / 300 = 1.76.
  EXPECT_EQ(h.text_at(5, 72, 4), " 7/1");
  EXPECT_EQ(h.text_at(6, 72, 4), " 8/5");
  EXPECT_EQ(h.text_at(7, 72, 4), "99/1");
  // Column 72 holds the leading blank of " 7/1", so the colour is read at the digit.
  EXPECT_EQ(h.attr_at(5, 73), 0x1F);
  EXPECT_EQ(h.text_at(8, 72, 4), "    ");
}

TEST(RaceScreen, OddsTextFollowsItsBands) {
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
  // Values are cut, not rounded: W=437 gives 393 / 437 = 0.899, kept as 0.89; 3.88 drops to seven
  // halves, and 97.8 to 97.
  for (const Case& c : cases) {
    EXPECT_EQ(odds(c.total, c.win), c.text) << "T=" << c.total << " W=" << c.win;
  }
}

TEST(RaceScreen, ClockSpeedDoublesToSixtyFourAndHalvesToOne) {
  ClockSpeed = 1;
  // Six doublings reach 64; the seventh call shows that the speed stays there.
  const int faster[] = {2, 4, 8, 16, 32, 64, 64};
  for (int expected : faster) {
    ChangeClockSpeed(1);
    EXPECT_EQ(ClockSpeed, expected);
  }
  // Starts from the 64 left by the loop above, and the last call shows the floor at 1.
  const int slower[] = {32, 16, 8, 4, 2, 1, 1};
  for (int expected : slower) {
    ChangeClockSpeed(0);
    EXPECT_EQ(ClockSpeed, expected);
  }
  // An argument of 2 must not count as faster: from 1, a doubling would show as 2.
  ChangeClockSpeed(2);
  EXPECT_EQ(ClockSpeed, 1);
}
