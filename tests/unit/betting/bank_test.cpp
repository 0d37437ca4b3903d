// The bank: loans within the day's credit line, refusals, and visits cut short by post time.
#include <gtest/gtest.h>

#include "betting/bank.h"
#include "crowd/crowd.h"
#include "play_day_fixture.h"
#include "screen/race_screen.h"
#include "session/play_loop.h"
#include "store/state.h"
#include "support/harness.h"

using namespace game;

namespace {

// A day in its betting phase with no crowd, a player with $1,000 and no debt.
void day_with_credit(std::uint8_t credit, std::int32_t to_post_time = 200) {
  play_day::set_up_day();
  DayDat.ToPostTime = to_post_time;
  DayDat.AvailableCredit = credit;
  HorsesThisRace = 0;
}

}  // namespace

TEST(Bank, LendsWithinTheDaysCreditLine) {
  test::Harness h;
  day_with_credit(200);
  h.type_when("You may borrow up to $200 today.", "150\r");
  EXPECT_EQ(h.run(GoToBank), -1);
  EXPECT_EQ(+PDat.CashOnHand, 1150.0);
  EXPECT_EQ(+PDat.TotalDebt, 150.0);
  EXPECT_EQ(+DayDat.AvailableCredit, 50);

  // Asking more than is left is refused and asked again in the same visit.
  h.type_when("You may still borrow up to $50 today.", "51\r");
  h.type_when("than your available credit!", "x50\r");  // a key ends the refusal's pause
  EXPECT_EQ(h.run(GoToBank), -1);
  EXPECT_EQ(+PDat.CashOnHand, 1200.0);
  EXPECT_EQ(+PDat.TotalDebt, 200.0);
  EXPECT_EQ(+DayDat.AvailableCredit, 0);

  h.type_when("You have no more available credit today.", "x");
  EXPECT_EQ(h.run(GoToBank), -1);
  EXPECT_EQ(+PDat.CashOnHand, 1200.0);
  EXPECT_EQ(h.row_text(9).find("You"), std::string::npos) << "the window is gone";
}

TEST(Bank, LeavesWithoutALoan) {
  struct Case {
    const char* typed;
    std::int32_t to_post_time;
  };
  const Case cases[] = {
      {"\r", 200},  // a blank amount
      {"0\r", 200},
      {"999\r", 200},  // refused; the visit then lasts until post time
      {"12", 5},       // post time comes while the amount is typed
  };
  for (const Case& c : cases) {
    test::Harness h;
    day_with_credit(200, c.to_post_time);
    h.type_when("Enter the", c.typed);
    EXPECT_EQ(h.run(GoToBank), -1);
    EXPECT_EQ(+PDat.CashOnHand, 1000.0) << c.typed;
    EXPECT_EQ(+PDat.TotalDebt, 0.0) << c.typed;
    EXPECT_EQ(+DayDat.AvailableCredit, 200) << c.typed;
  }
}

TEST(Bank, AskingTheWholeLineEmptiesItAtOnce) {
  test::Harness h;
  day_with_credit(200);
  h.type_when("Enter the", "200\r");
  EXPECT_EQ(h.run(GoToBank), -1);
  EXPECT_EQ(+DayDat.AvailableCredit, 0);
  EXPECT_EQ(+PDat.TotalDebt, 200.0);
}
