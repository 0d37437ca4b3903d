// The betting window driven by a scripted caller on the virtual clock: whole purchases of each
// kind, the $1 rule, kinds not offered, post time at every step, refusals, the review and the line.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "betting/bet_entry.h"
#include "betting/betting_menu.h"
#include "betting/tickets.h"
#include "betting_fixture.h"
#include "common/r250.h"
#include "crowd/crowd.h"
#include "door.h"
#include "play_day_fixture.h"
#include "screen/race_screen.h"
#include "session/play_loop.h"
#include "session/title_screens.h"
#include "store/day.h"
#include "store/record_files.h"
#include "store/state.h"
#include "store/working_files.h"
#include "support/harness.h"

using namespace game;

namespace {

using betting::pool_total;

// Race `race` open for betting with `to_post` seconds left, no crowd, every first-time help seen;
// player 1 with `cash`. Races have 8, 10 and 8 horses.
void open_betting(std::uint8_t race, std::int32_t to_post, double cash) {
  betting::set_up_betting_day(race, cash, {8, 10, 8});
  PDat.NewbieHelp = 0xFF;
  DayDat.ToPostTime = to_post;
  DayDat.AvailableCredit = 200;
  DayDat.SpectatorBetsToMake = 0;  // the crowd stays home: the pools hold only the player's money
  ClockSpeed = 1;
  Ticket = Bet{};
  r250_init(7);
  restart_post_time_clock();
  restart_crowd_schedule();
}

std::size_t occurrences(const std::string& haystack, const std::string& needle) {
  std::size_t count = 0;
  for (std::size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + 1)) {
    ++count;
  }
  return count;
}

}  // namespace

TEST(BettingMenu, BuysEveryKindThroughTheWindow) {
  struct Case {
    const char* name;
    std::uint8_t race;
    const char* keys;  // from the base amount on; a blank amount closes the window at the end
    std::uint8_t type;
    std::uint32_t cost;
  };
  const Case cases[] = {
      {"win", 0, "5\rW3\rY\r", 0, 5},
      {"across the board", 1, "4\rA7\rY\r", 3, 12},
      {"quinella", 0, "6\rQS1\r2\rY\r", 4, 6},
      {"exacta box", 1, "5\rEB2\r5\rY\r", 6, 10},
      {"quinella wheel ALL", 0, "2\rQW3\rall\rY\r", 9, 14},
      {"exacta wheel", 1, "3\rEW1\r2 3,9\rY\r", 10, 9},
      {"trifecta wheel", 2, "2\rTW1\r2,3\r2,3,4\rY\r", 11, 8},
      // $1: a trifecta without asking; a key ends the 4-second notice.
      {"dollar trifecta", 2, "1\r S1\r2\r3\rY\r", 7, 1},
      // The second leg is the second race's field of 10, first-leg number included.
      {"daily double wheel", 0, "3\rDW2\rALL\rY\r", 12, 30},
      {"daily double", 0, "3\rDS2\r2\rY\r", 8, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Harness h;
    open_betting(c.race, 239, 100.0);
    h.type_when("Base Amount of Bet:", c.keys);
    h.run([] { BettingWindow(); });
    EXPECT_GT(DayDat.ToPostTime, 0);
    EXPECT_DOUBLE_EQ(PDat.CashOnHand, 100.0 - c.cost);
    EXPECT_EQ(pool_total(DayDat), c.cost);
    ASSERT_EQ(ticket_record_count(TicketPath), 1u);
    Bet stored{};
    ASSERT_EQ(read_ticket_record(TicketPath, 0, stored), 1);
    EXPECT_EQ(stored.Type, c.type);
    EXPECT_EQ(stored.TotalCost, c.cost);
    EXPECT_EQ(ClockSpeed, 1);
  }
}

TEST(BettingMenu, DollarBetsAreTrifectasOnly) {
  for (std::uint8_t race = 0; race < 3; ++race) {
    SCOPED_TRACE(static_cast<int>(race));
    test::Harness h;
    open_betting(race, 200, 100.0);
    Ticket.BaseAmount = 1;
    char cancelled = 0;
    h.run([&cancelled] { cancelled = GetTypeOfBet(); });
    EXPECT_EQ(Ticket.Type, 7);
    EXPECT_EQ(cancelled, race == 2 ? 0 : 1);
    EXPECT_EQ(h.wire().find("NO TRIFECTAS IN THIS RACE") != std::string::npos, race != 2);
    EXPECT_EQ(h.text_at(5, 33, 8), "Trifecta");
  }
}

TEST(BettingMenu, KindsNotOfferedAreIgnored) {
  struct Case {
    std::uint8_t race;
    const char* keys;
    std::uint8_t type;
  };
  const Case cases[] = {
      {0, "ETQ", 4}, {0, "TED", 8}, {1, "QTDE", 5}, {2, "QEDT", 7}, {1, "XZW", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    test::Harness h;
    open_betting(c.race, 200, 100.0);
    Ticket.BaseAmount = 5;
    h.type(c.keys);
    char cancelled = 1;
    h.run([&cancelled] { cancelled = GetTypeOfBet(); });
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(Ticket.Type, c.type);
  }
}

// Post time cuts the bet short at each step in turn: nothing is charged, stored or pooled.
TEST(BettingMenu, PostTimeAtAnyStepChargesNothing) {
  const char* const scripts[] = {"",       "5",          "5\r",           "5\rE",        "5\rEW",
                                 "5\rEW3", "5\rEW3\r4,", "5\rEW3\r4,5\r", "5\rEB3\r4\r", "1\r"};
  for (const char* keys : scripts) {
    SCOPED_TRACE(keys);
    test::Harness h;
    open_betting(1, 239, 100.0);
    h.type_when("Base Amount of Bet:", keys);
    h.run([] { BettingWindow(); });
    EXPECT_EQ(DayDat.ToPostTime, 0);
    EXPECT_DOUBLE_EQ(PDat.CashOnHand, 100.0);
    EXPECT_EQ(pool_total(DayDat), 0u);
    EXPECT_FALSE(std::filesystem::exists(TicketPath));
  }
}

TEST(BettingMenu, RefusedAndCancelledBetsStartAgain) {
  struct Case {
    const char* name;
    const char* keys;
  };
  const Case cases[] = {
      {"cost above the cash", "9\rW3\r \r"}, {"no at confirmation", "5\rW3\rN\r"},
      {"cancel in the type menu", "5\rC\r"}, {"cancel in the combination menu", "5\rQC\r"},
      {"blank first horse", "5\rW\r\r"},     {"first horse beyond the field", "5\rW9\r\r\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Harness h;
    open_betting(0, 239, 8.0);
    h.type_when("Base Amount of Bet:", c.keys);
    h.run([] { BettingWindow(); });
    EXPECT_GT(DayDat.ToPostTime, 0);  // the window closed on the blank amount, not at post time
    EXPECT_DOUBLE_EQ(PDat.CashOnHand, 8.0);
    EXPECT_EQ(pool_total(DayDat), 0u);
    EXPECT_FALSE(std::filesystem::exists(TicketPath));
  }
}

TEST(BettingMenu, CostEqualToTheCashIsSold) {
  test::Harness h;
  open_betting(0, 239, 15.0);
  h.type_when("Base Amount of Bet:", "5\rA2\rY\r");
  h.run([] { BettingWindow(); });
  EXPECT_DOUBLE_EQ(PDat.CashOnHand, 0.0);
  EXPECT_EQ(ticket_record_count(TicketPath), 1u);
}

TEST(BettingMenu, ReviewShowsTicketsOldestFirst) {
  test::Harness h;
  open_betting(0, 200, 100.0);
  h.run([] {
    for (std::uint32_t base = 11; base <= 13; ++base) {
      Ticket = Bet{};
      Ticket.BaseAmount = base;
      Ticket.TotalCost = base;
      SaveTicket();
    }
  });
  // Each ticket is passed only when the one before it is on screen.
  h.type("R");
  h.type_when("$11 ", " ");
  h.type_when("$12 ", " ");
  h.type_when("$13 ", " Q");
  h.run([] { BettingFunctions(); });
  EXPECT_GT(DayDat.ToPostTime, 0);
}

// In the second race the review goes on to the daily doubles carried from the first, which are
// still to be paid; they alone are no reason to say there are no bets.
TEST(BettingMenu, ReviewInTheSecondRaceShowsTheCarriedDailyDoubles) {
  for (const bool has_race_ticket : {true, false}) {
    test::Harness h;
    open_betting(1, 200, 100.0);
    h.run([has_race_ticket] {
      const auto save = [](std::uint8_t type, std::uint32_t base, const std::string& path) {
        Ticket = Bet{};
        Ticket.Type = type;
        Ticket.BaseAmount = base;
        Ticket.TotalCost = base;
        append_ticket(path.c_str(), Ticket);
      };
      if (has_race_ticket) {
        save(0, 21, TicketPath);
      }
      save(8, 22, daily_double_path());
      save(8, 23, daily_double_path());
    });
    h.type("R");
    if (has_race_ticket) {
      h.type_when("$21 ", " ");
    }
    h.type_when("$22 ", " ");
    h.type_when("$23 ", " Q");
    h.run([] { BettingFunctions(); });
    EXPECT_GT(DayDat.ToPostTime, 0) << "a ticket was never shown, so its key never came";
    EXPECT_EQ(occurrences(h.wire(), "You don't have any bets to"), 0u);
  }
}

TEST(BettingMenu, ReviewWithoutTicketsSaysSoOnce) {
  test::Harness h;
  open_betting(0, 200, 100.0);
  h.type("R");
  h.type_when("You don't have any bets to", " Q");
  h.run([] { BettingFunctions(); });
  EXPECT_GT(DayDat.ToPostTime, 0);
  EXPECT_EQ(occurrences(h.wire(), "You don't have any bets to"), 1u);
}

TEST(BettingMenu, NoCashNoWindow) {
  for (const std::uint8_t credit : {std::uint8_t{200}, std::uint8_t{0}}) {
    test::Harness h;
    open_betting(0, 200, 0.0);
    DayDat.AvailableCredit = credit;
    // The key comes only once the right text is up; without it the window would stay to post time.
    h.type_when(credit > 0 ? "cash from the ATM machine!" : "welcome to watch the races.", " ");
    h.run([] { BettingWindow(); });
    EXPECT_GT(DayDat.ToPostTime, 0);
    EXPECT_EQ(h.wire().find("THE BETTING WINDOW"), std::string::npos);
  }
}

TEST(BettingMenu, LeavingTheLineLeavesTheClockAtOne) {
  test::Harness h;
  open_betting(0, 20, 100.0);  // under 30 seconds there is always somebody ahead
  h.type_when("Quit waiting in line", "FFQ");
  h.run([] { BettingWindow(); });
  EXPECT_GT(DayDat.ToPostTime, 0);
  EXPECT_EQ(ClockSpeed, 1);
  EXPECT_FALSE(std::filesystem::exists(TicketPath));
}

// A whole day through the race screen: daily double wheels on every first-leg horse and a win
// ticket in the first race, an exacta box in the second, a trifecta wheel in the third, the player
// leaving after each race and coming back. Each payoff is base / 2 times the price of the race's
// results.
TEST(BettingMenu, DayOfBetsIsPaidAtTheRacePrices) {
  test::Harness h;
  play_day::set_up_day({8, 12, 6});
  betting::write_blank_players();
  r250_init(11);
  auto next_race = [&h](const char* bets, const char* leave_at) {
    h.type_when("[Odds]", "BB");
    h.type_when("Base Amount of Bet:", std::string(bets) + "\rQFFFFFF");
    h.type_when(leave_at, "q");
    h.type_when("to Quit for now (Y/N)?", "y");
  };
  auto come_back = [&h] {
    h.new_session();
    Quit = 0;
    restart_post_time_clock();
    restart_crowd_schedule();
  };

  std::string first_race;
  for (int horse = 1; horse <= 8; ++horse) {
    first_race += "2\rDW" + std::to_string(horse) + "\rALL\rY";  // $24 each: 12 horses
  }
  first_race += "5\rW1\rY\r";
  next_race(first_race.c_str(), "Race:  2");
  h.run(playloop);
  ASSERT_EQ(DayDat.RacesCompleted, 1);
  double expected = 1000.0 - 8 * 24 - 5 + (Payoffs.First == 0 ? 2.5 * Payoffs.First_Win : 0.0);
  EXPECT_NEAR(PDat.CashOnHand, expected, 1e-3) << "the daily doubles wait for the second race";
  EXPECT_EQ(ticket_record_count(daily_double_path().c_str()), 8u);

  come_back();
  next_race("5\rEB1\r2\rY\r", "Race:  3");
  h.run(playloop);
  ASSERT_EQ(DayDat.RacesCompleted, 2);
  const bool box_won =
      (Payoffs.First == 0 && Payoffs.Second == 1) || (Payoffs.First == 1 && Payoffs.Second == 0);
  // Exactly one of the wheels names the first race's winner, and ALL holds the second's.
  expected += -10 + (box_won ? 2.5 * Payoffs.Exacta : 0.0) + 1.0 * Payoffs.DailyDouble;
  EXPECT_GE(Payoffs.DailyDouble, 2.10f);
  EXPECT_NEAR(PDat.CashOnHand, expected, 1e-3);

  come_back();
  next_race("2\rTW1\rALL\rALL\rY\r", "Thanks for playing");  // 5 seconds x 4 thirds: $40
  h.type_when("Press any key to continue...", " ");
  h.run(playloop);
  ASSERT_EQ(DayDat.RacesCompleted, 3);
  expected += -40 + (Payoffs.First == 0 ? 1.0 * Payoffs.Trifecta : 0.0);
  EXPECT_NEAR(PDat.CashOnHand, expected, 1e-3);
  EXPECT_FALSE(std::filesystem::exists(daily_double_path())) << "settled once, then gone";
}

// A session that ends during the first race's payoff and logs in again resumes post time: every
// ticket is settled exactly once, whichever window was up when the line dropped.
TEST(BettingMenu, PayoffBrokenOffThroughTheRaceScreenPaysOnce) {
  const std::string bets = "2\rW1\rY2\rW2\rY2\rW3\rY2\rW4\rY2\rW5\rY2\rW6\rY2\rW7\rY2\rW8\rY\r";
  auto first_race = [&bets](test::Harness& h, std::int64_t hang_up_ms) {
    play_day::set_up_day({8, 12, 6});
    betting::write_blank_players();
    r250_init(5);
    od_control.od_before_exit = FinalFunction;
    h.type_when("[Odds]", "BB");
    h.type_when("Base Amount of Bet:", bets + "QFFFFFF");
    h.type_when("Race:  2", "q");
    h.type_when("to Quit for now (Y/N)?", "y");
    if (hang_up_ms > 0) {
      h.hang_up_at(hang_up_ms);
    }
    return h.run(playloop);
  };
  std::int64_t day_end_ms = 0;
  double paid = 0;
  {
    test::Harness h;
    first_race(h, 0);
    ASSERT_EQ(DayDat.RacesCompleted, 1);
    day_end_ms = h.now_ms();
    paid = PDat.CashOnHand;
  }
  EXPECT_NEAR(paid, 1000.0 - 16 + Payoffs.First_Win, 1e-3);  // one $2 win ticket on every horse

  // The results stay 60 s and each of the eight ticket windows 30 s before the second race's
  // screen; after that screen the closing screen waits 25 s.
  for (int k = 1; k <= 9; k += 4) {
    const std::int64_t at_ms = day_end_ms - 25000 - k * 33000;
    SCOPED_TRACE(testing::Message() << "line drops " << k * 33 << " s before the second race");
    test::Harness h;
    EXPECT_NE(first_race(h, at_ms), -1);
    h.new_session();
    ASSERT_EQ(LoadDayDat(), 0);
    ASSERT_EQ(DayDat.ToPostTime, 0) << "the session ended at post time";
    ASSERT_EQ(DayDat.RacesCompleted, 0);
    std::uint32_t index = 1;
    LoadPlayerRecord(&PDat, &index);
    Quit = 0;
    restart_post_time_clock();
    restart_crowd_schedule();
    od_control.od_before_exit = FinalFunction;
    h.type_when("Race:  2", "q");
    h.type_when("to Quit for now (Y/N)?", "y");
    h.run(playloop);
    ASSERT_EQ(DayDat.RacesCompleted, 1);
    EXPECT_NEAR(PDat.CashOnHand, paid, 1e-3);
  }
}
