// The player editor's sort gives players new record numbers, and the files in temp/ are named after
// them. Played through: Zed, then Amy, log in and buy a ticket at the window; the sysop opens the
// player editor, whose sort brings Amy before Zed; both log in again and race. Each must find his
// own card, tickets and cash, and be paid for his own tickets only.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "betting/ticket_payoff.h"
#include "common/r250.h"
#include "data_files.h"
#include "play_day_fixture.h"
#include "player_editor.h"
#include "session/play_loop.h"
#include "session/title_screens.h"
#include "store/day.h"
#include "store/player_file.h"
#include "store/player_renumbering.h"
#include "store/record_files.h"
#include "store/state.h"
#include "support/harness.h"

using namespace game;

namespace {

// One player's money and files, found by his name.
struct Holdings {
  std::uint32_t record = 0;
  double cash = 0.0;
  std::string day;
  std::string tickets;
};

std::uint32_t record_named(const std::string& name) {
  const auto players = test::read_records<PlayerData>("player.dat");
  for (std::size_t k = 1; k < players.size(); ++k) {
    if (name == players[k].Name) {
      return static_cast<std::uint32_t>(k);
    }
  }
  return 0;
}

Holdings holdings_of(const std::string& name) {
  Holdings held;
  held.record = record_named(name);
  held.cash = test::read_records<PlayerData>("player.dat").at(held.record).CashOnHand;
  const std::string base = "temp/" + std::to_string(held.record);
  held.day = test::file_bytes((base + ".dat").c_str());
  held.tickets = test::file_bytes((base + ".bet").c_str());
  return held;
}

void log_in(test::Harness& h, const char* name) {
  h.new_session(name);
  reset_day_state();
  DayDat = DayData{};
  PDat = PlayerData{};
  Quit = 0;
  EXPECT_EQ(h.run([] {
    ProcessPlayerDat();
    check_week_and_day();
    PDat.NewbieHelp = 0xFF;  // no first-time help pages
  }),
            -1)
      << name;
}

// A first visit: a win ticket of amount dollars on horse 1, then quit.
void buy_and_quit(test::Harness& h, const char* name, const char* amount) {
  log_in(h, name);
  r250_init(11);
  h.type_when("[Odds]", "BB");
  h.type_when("Base Amount of Bet:", std::string(amount) + "\rW1\rY\rQq");
  h.type_when("to Quit for now (Y/N)?", "y");
  h.run(playloop);
}

// The next visit: the first race run at full speed and paid; the line drops once it is over.
void race_once(test::Harness& h, const char* name) {
  log_in(h, name);
  r250_init(12);
  h.type_when("[Odds]", "ffffff");
  h.watch([&h] {
    if (DayDat.RacesCompleted == 1) {
      h.hang_up_at(h.now_ms());
    }
  });
  h.run(playloop);
}

double winnings(const std::string& tickets) {
  double amount = 0.0;
  for (std::size_t at = 0; at + sizeof(Bet) <= tickets.size(); at += sizeof(Bet)) {
    Bet bet{};
    std::memcpy(&bet, tickets.data() + at, sizeof bet);
    amount += settle_ticket(bet, Payoffs, DayDat.DailyDoubleRace1).amount;
  }
  return amount;
}

// Zed (record 1) and Amy (record 2) each buy a ticket on their first day and quit.
void zed_and_amy_buy(test::Harness& h) {
  play_day::write_stable();
  test::write_file("online.hlp", "~SOMETHING ELSE\r\nText.\r\n");
  buy_and_quit(h, "Zed", "5");
  buy_and_quit(h, "Amy", "10");
}

}  // namespace

TEST(PlayerSortDays, EveryPlayerKeepsHisDayTicketsAndMoneyThroughTheSort) {
  test::Harness h;
  zed_and_amy_buy(h);
  const std::map<std::string, Holdings> before = {{"Zed", holdings_of("Zed")},
                                                  {"Amy", holdings_of("Amy")}};
  ASSERT_EQ(before.at("Zed").record, 1u);
  ASSERT_EQ(before.at("Amy").record, 2u);
  EXPECT_DOUBLE_EQ(before.at("Zed").cash, 995.0);
  EXPECT_DOUBLE_EQ(before.at("Amy").cash, 990.0);

  h.new_session();
  h.type("Q");
  EXPECT_EQ(h.run(editor::PlayerFile), -1);
  EXPECT_EQ(record_named("Amy"), 1u) << "the sort brought Amy first";
  for (const auto& [name, held] : before) {
    const Holdings now = holdings_of(name);
    EXPECT_TRUE(now.day == held.day) << name << "'s day went with " << name;
    EXPECT_TRUE(now.tickets == held.tickets) << name << "'s tickets went with " << name;
    EXPECT_DOUBLE_EQ(now.cash, held.cash) << name;
  }
  EXPECT_FALSE(player_renumbering_is_pending());

  for (const auto& [name, held] : before) {
    race_once(h, name.c_str());
    EXPECT_EQ(std::memcmp(&DayDat.TodaysLineup, held.day.data() + offsetof(DayData, TodaysLineup),
                          sizeof DayDat.TodaysLineup),
              0)
        << name << " raced on his own card";
    EXPECT_EQ(+DayDat.RacesCompleted, 1) << name << " ran the first race";
    EXPECT_DOUBLE_EQ(holdings_of(name).cash, held.cash + winnings(held.tickets))
        << name << " was paid for his own ticket, once";
  }
}

// While somebody plays the sort waits: player.dat and every day are left as they are, and the
// editor says who is playing. Once he has left, the next visit sorts.
TEST(PlayerSortDays, NothingIsSortedWhileSomebodyPlays) {
  test::Harness h;
  zed_and_amy_buy(h);
  const std::string players = test::file_bytes("player.dat");
  const std::string zed_day = test::file_bytes("temp/1.dat");
  {
    test::PlayerElsewhere playing("Zed", 1);
    h.new_session();
    h.type_when("Zed is playing", " ");
    h.type_when("[1/2]", "Q");
    EXPECT_EQ(h.run(editor::PlayerFile), -1);
    EXPECT_NE(h.wire().find("Zed is playing (node 7"), std::string::npos);
    EXPECT_EQ(test::file_bytes("player.dat"), players) << "left in its order";
    EXPECT_EQ(test::file_bytes("temp/1.dat"), zed_day);
  }
  h.new_session();
  h.type("Q");
  EXPECT_EQ(h.run(editor::PlayerFile), -1);
  EXPECT_EQ(record_named("Amy"), 1u) << "sorted once Zed has left";
  EXPECT_EQ(test::file_bytes("temp/2.dat"), zed_day);
}
