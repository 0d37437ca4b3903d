// What each kind of ticket wins against one race's results, winning and losing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>

#include "betting/ticket_payoff.h"
#include "betting/tickets.h"
#include "betting_fixture.h"
#include "data_files.h"
#include "door.h"
#include "store/record_files.h"
#include "store/records.h"
#include "store/state.h"
#include "support/harness.h"

using namespace game;

namespace {

using betting::results;
constexpr std::int32_t kDailyDoubleRace1 = 6;

using betting::ticket;

const char kLoser[] = "Sorry, this ticket was not a winner.";

struct Case {
  const char* name;
  Bet bet;
  double amount;
  const char* line0;
  const char* line1;
  const char* line2;
};

}  // namespace

TEST(TicketPayoff, EveryKindWinningAndLosing) {
  const Case cases[] = {
      {"win", ticket(0, 5, 2, {}, {}), 41.50, "$5 Win on Horse 3 pays $41.50", "", ""},
      {"win on the second", ticket(0, 5, 4, {}, {}), 0, kLoser, "", ""},
      {"place on the second", ticket(1, 2, 4, {}, {}), 5.00, "$2 Place on Horse 5 pays $5.00", "",
       ""},
      {"place on the third", ticket(1, 2, 0, {}, {}), 0, kLoser, "", ""},
      {"show on the third", ticket(2, 4, 0, {}, {}), 5.20, "$4 Show on Horse 1 pays $5.20", "", ""},
      {"show on the fourth", ticket(2, 4, 5, {}, {}), 0, kLoser, "", ""},
      {"across the board on the winner", ticket(3, 2, 2, {}, {}), 16.60 + 7.20 + 4.40,
       "$2 Win on Horse 3 pays $16.60", "$2 Place on Horse 3 pays $7.20",
       "$2 Show on Horse 3 pays $4.40"},
      {"across the board on the second", ticket(3, 2, 4, {}, {}), 8.80,
       "$2 Place on Horse 5 pays $5.00", "$2 Show on Horse 5 pays $3.80", ""},
      {"across the board on the third", ticket(3, 2, 0, {}, {}), 2.60,
       "$2 Show on Horse 1 pays $2.60", "", ""},
      {"across the board on the fourth", ticket(3, 2, 7, {}, {}), 0, kLoser, "", ""},
      {"quinella in reverse order", ticket(4, 2, 4, {2}, {}), 31.40,
       "$2 Quinella (3 - 5) pays $31.40", "", ""},
      {"quinella with the third", ticket(4, 2, 2, {0}, {}), 0, kLoser, "", ""},
      {"exacta", ticket(5, 10, 2, {4}, {}), 290.00, "$10 Exacta (3 - 5) pays $290.00", "", ""},
      {"exacta reversed", ticket(5, 10, 4, {2}, {}), 0, kLoser, "", ""},
      {"exacta box named in reverse", ticket(6, 2, 4, {2}, {}), 58.00,
       "$2 Exacta (3 - 5) pays $58.00", "", ""},
      {"exacta box with the third", ticket(6, 2, 2, {0}, {}), 0, kLoser, "", ""},
      {"trifecta", ticket(7, 1, 2, {4}, {0}), 206.40, "$1 Trifecta (3 - 5 - 1) pays $206.40", "",
       ""},
      {"trifecta second and third swapped", ticket(7, 1, 2, {0}, {4}), 0, kLoser, "", ""},
      {"daily double", ticket(8, 2, 6, {2}, {}), 97.20, "$2 Daily Double (7 - 3) pays $97.20", "",
       ""},
      {"daily double on the second", ticket(8, 2, 6, {4}, {}), 0, kLoser, "", ""},
      {"quinella wheel", ticket(9, 2, 2, {1, 4, 7}, {}), 31.40, "$2 Quinella (3 - 5) pays $31.40",
       "", ""},
      {"quinella wheel missing the second", ticket(9, 2, 2, {1, 7}, {}), 0, kLoser, "", ""},
      {"exacta wheel", ticket(10, 4, 2, {4, 5}, {}), 116.00, "$4 Exacta (3 - 5) pays $116.00", "",
       ""},
      {"exacta wheel on the second", ticket(10, 4, 4, {2, 5}, {}), 0, kLoser, "", ""},
      // Several seconds and thirds: paid once.
      {"trifecta wheel", ticket(11, 2, 2, {3, 4}, {0, 3}), 412.80,
       "$2 Trifecta (3 - 5 - 1) pays $412.80", "", ""},
      {"trifecta wheel with the order wrong", ticket(11, 2, 2, {0, 3}, {4}), 0, kLoser, "", ""},
      {"daily double wheel", ticket(12, 6, 6, {1, 2}, {}), 291.60,
       "$6 Daily Double (7 - 3) pays $291.60", "", ""},
      {"daily double wheel on another first leg", ticket(12, 6, 5, {2}, {}), 0, kLoser, "", ""},
      // Not a kind of bet (a damaged ticket file): nothing.
      {"unknown kind", ticket(13, 2, 2, {4}, {0}), 0, kLoser, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Settlement s = settle_ticket(c.bet, results(), kDailyDoubleRace1);
    EXPECT_NEAR(s.amount, c.amount, 1e-4);
    EXPECT_EQ(s.lines[0], c.line0);
    EXPECT_EQ(s.lines[1], c.line1);
    EXPECT_EQ(s.lines[2], c.line2);
  }
}

TEST(TicketPayoff, ExactaBoxPaysOnEitherOrder) {
  BetPayoffs p = results();
  const Bet box = ticket(6, 2, 1, {4}, {});  // horses 2 and 5
  for (auto [first, second] : {std::pair{1, 4}, std::pair{4, 1}}) {
    p.First = first;
    p.Second = second;
    EXPECT_NEAR(settle_ticket(box, p, kDailyDoubleRace1).amount, 58.00, 1e-4);
  }
}

TEST(TicketPayoff, MarksOutsideTheFieldAndBadSlotsAreHarmless) {
  BetPayoffs p = results();
  p.Second = 40;  // never a slot: nothing may match or be read outside the marks
  const Bet exacta = ticket(5, 2, 2, {4, 11}, {});
  EXPECT_EQ(settle_ticket(exacta, p, kDailyDoubleRace1).amount, 0);
  EXPECT_EQ(settle_ticket(ticket(8, 2, 6, {2}, {}), results(), -1).amount, 0);
}

// --- Paying a race's tickets in a session of its own, and resuming a payoff broken off anywhere.

namespace {

constexpr double kStartCash = 100.00;

// player.dat with its header and player 1, the day's paths, race `race` just run with results().
void prepare_day(std::uint8_t race) {
  betting::set_up_betting_day(race, kStartCash, {8, 8, 8});
  SavePlayerRecord(&PDat, &record_number);
  DayDat.DailyDoubleRace1 = kDailyDoubleRace1;
  Payoffs = results();
}

void buy(const Bet& bet) {
  Ticket = bet;
  Ticket.TotalCost = 0;
  SaveTicket();
}

double saved_cash() {
  PlayerData stored{};
  std::uint32_t index = 1;
  LoadPlayerRecord(&stored, &index);
  return stored.CashOnHand;
}

void save_player_on_exit() {
  SavePlayerRecord(&PDat, &record_number);
}

// After the second race: two tickets of that race that win, one that loses, a winning and a losing
// daily double carried from the first race. Every subset of the wins has its own sum.
constexpr double kWins = 41.50 + 5.20 + 97.20;
void buy_second_race_tickets() {
  DayDat.RacesCompleted = 0;
  buy(ticket(8, 2, 6, {2}, {}));  // wins 97.20
  buy(ticket(0, 9, 1, {}, {}));   // the first race's own ticket
  buy(ticket(8, 2, 6, {4}, {}));  // loses
  DayDat.RacesCompleted = 1;      // the second race's set-up
  RemoveTicketFile();
  buy(ticket(0, 5, 2, {}, {}));   // wins 41.50
  buy(ticket(5, 2, 4, {2}, {}));  // loses
  buy(ticket(2, 4, 0, {}, {}));   // wins 5.20
}

}  // namespace

TEST(TicketPayoff, ResumedPayoffPaysEachTicketOnce) {
  // Each window stays up to 30 s: end the session every 7.5 s of the whole payoff, with and without
  // the session-end hook saving the player; at 0 it ends before the first ticket is settled.
  for (const bool hook : {false, true}) {
    for (std::int64_t at_ms = 0; at_ms <= 5 * 30000 + 5000; at_ms += 7500) {
      SCOPED_TRACE(testing::Message() << "hook " << hook << ", session ends at " << at_ms);
      test::Harness h;
      h.run([] {
        prepare_day(1);
        buy_second_race_tickets();
      });
      od_control.od_before_exit = hook ? save_player_on_exit : nullptr;
      h.hang_up_at(h.now_ms() + at_ms);
      h.run([] { PayTickets(); });

      h.new_session();  // the player logs in again the same day
      h.run([] {
        std::uint32_t index = 1;
        LoadPlayerRecord(&PDat, &index);
        Payoffs = results();
        PayTickets();
      });
      EXPECT_NEAR(PDat.CashOnHand, kStartCash + kWins, 1e-3);
      double stored = 0;
      h.run([&stored] { stored = saved_cash(); });
      EXPECT_NEAR(stored, kStartCash + kWins, 1e-3);
    }
  }
}

// The progress file holds the cash: a player record saved before it (a crash between the two
// writes) or after it (a payment made but not yet recorded) does not change what is paid.
TEST(TicketPayoff, ProgressCashWinsOverThePlayerRecord) {
  for (const double stale_cash : {kStartCash, 4000.0}) {
    test::Harness h;
    h.run([] {
      prepare_day(1);
      buy_second_race_tickets();
    });
    h.hang_up_at(h.now_ms() + 2 * 30000 + 1000);  // inside the third window
    h.run([] { PayTickets(); });
    h.new_session();
    h.run([stale_cash] {
      PDat.CashOnHand = stale_cash;
      SavePlayerRecord(&PDat, &record_number);
      Payoffs = results();
      PayTickets();
    });
    EXPECT_NEAR(PDat.CashOnHand, kStartCash + kWins, 1e-3);
  }
}

// A progress file whose cash was damaged is resumed from 0.00 cash, never from the damaged amount.
TEST(TicketPayoff, DamagedProgressCashIsReadAsZero) {
  test::Harness h;
  h.run([] {
    prepare_day(1);
    buy_second_race_tickets();
  });
  h.hang_up_at(h.now_ms() + 2 * 30000 + 1000);  // inside the third window
  h.run([] { PayTickets(); });
  const std::string progress = payoff_progress_path();
  std::string bytes = test::file_bytes(progress.c_str());
  ASSERT_EQ(bytes.size(), 13u);
  const double damaged = std::numeric_limits<double>::infinity();
  bytes.replace(5, sizeof damaged, reinterpret_cast<const char*>(&damaged), sizeof damaged);
  test::write_file(progress.c_str(), bytes);
  h.new_session();
  od_control.od_logfile_disable = false;
  h.run([] {
    Payoffs = results();
    PayTickets();
  });
  EXPECT_TRUE(std::isfinite(PDat.CashOnHand));
  EXPECT_LT(PDat.CashOnHand, kWins);
  const std::string log = test::file_bytes("door.log");
  EXPECT_NE(log.find(progress + ": CashOnHand inf is damaged"), std::string::npos) << log;
}

TEST(TicketPayoff, DailyDoubleIsPaidAfterTheSecondRaceOnly) {
  test::Harness h;
  h.run([] {
    prepare_day(0);
    buy(ticket(8, 2, 6, {2}, {}));  // wins 97.20 after the second race
    buy(ticket(0, 5, 2, {}, {}));   // wins 41.50 now
  });
  h.clear_wire();
  h.run([] { PayTickets(); });  // after the first race: the daily double is neither paid nor shown
  EXPECT_NEAR(PDat.CashOnHand, kStartCash + 41.50, 1e-3);
  EXPECT_EQ(h.wire().find("DLY"), std::string::npos);
  EXPECT_EQ(h.wire().find("Sorry"), std::string::npos);

  h.new_session();  // the player quit after the first race and is back the same day
  h.run([] {
    std::uint32_t index = 1;
    LoadPlayerRecord(&PDat, &index);
    DayDat.RacesCompleted = 1;
    RemoveTicketFile();
    buy(ticket(0, 5, 4, {}, {}));  // loses
    Payoffs = results();
    PayTickets();
  });
  EXPECT_NEAR(PDat.CashOnHand, kStartCash + 41.50 + 97.20, 1e-3);

  h.run([] { PayTickets(); });  // post time run again: nothing twice
  EXPECT_NEAR(PDat.CashOnHand, kStartCash + 41.50 + 97.20, 1e-3);

  h.run([] {
    DayDat.RacesCompleted = 2;  // the third race: the daily double is settled and gone
    RemoveTicketFile();
    buy(ticket(0, 5, 4, {}, {}));
    PayTickets();
  });
  EXPECT_NEAR(PDat.CashOnHand, kStartCash + 41.50 + 97.20, 1e-3);
  h.run([&] { EXPECT_NEAR(saved_cash(), kStartCash + 41.50 + 97.20, 1e-3); });
}

TEST(TicketPayoff, CashStopsAtFiveThousand) {
  struct Case {
    double cash;
    Bet bet;
    double after;
  };
  const Case cases[] = {
      {4990.00, ticket(0, 5, 2, {}, {}), 5000.00},  // collects 41.50
      {6000.00, ticket(0, 5, 4, {}, {}), 5000.00},  // a loser settles too
      {4000.00, ticket(0, 5, 4, {}, {}), 4000.00},
      {4900.00, ticket(0, 5, 2, {}, {}), 4941.50},
  };
  for (const Case& c : cases) {
    test::Harness h;
    h.run([&c] {
      prepare_day(1);
      PDat.CashOnHand = c.cash;
      Ticket = c.bet;
      EXPECT_EQ(TicketPayoff(std::nullopt), 1);
    });
    EXPECT_NEAR(PDat.CashOnHand, c.after, 1e-3);
  }
}
