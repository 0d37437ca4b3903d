// What tickets cost, what they add to the pools, and how their horse lists read.
#include <gtest/gtest.h>

#include <initializer_list>
#include <numeric>

#include "state.h"
#include "tickets.h"

namespace {

Bet ticket(std::uint8_t type, std::uint32_t base, std::uint8_t first,
           std::initializer_list<int> seconds, std::initializer_list<int> thirds) {
  Bet bet{};
  bet.Type = type;
  bet.BaseAmount = base;
  bet.FirstHorse = first;
  for (int s : seconds) bet.SecondHorse[s] = 1;
  for (int t : thirds) bet.ThirdHorse[t] = 1;
  return bet;
}

// A day whose races have `fields` horses; empty pools.
void set_day(std::uint8_t open_race, std::initializer_list<int> fields) {
  DayDat = DayData{};
  DayDat.RacesCompleted = open_race;
  int race = 0;
  for (int field : fields) {
    for (int s = 0; s < 12; ++s) {
      DayDat.TodaysLineup[race].slot[s] = s < field ? s + 100 * race : -1;
    }
    ++race;
  }
  HorsesThisRace = race_field(open_race);
}

std::uint64_t pool_total(const DayData& d) {
  return std::uint64_t{d.TotalBets_Win} + d.TotalBets_Place + d.TotalBets_Show +
         d.TotalBets_Quinella + d.TotalBets_Exacta + d.TotalBets_Trifecta +
         d.TotalBets_DailyDouble;
}

// Every dollar of every per-choice pool.
std::uint64_t entries_total(const DayData& d) {
  std::uint64_t sum = 0;
  auto add = [&sum](const auto& array) {
    const auto* first = reinterpret_cast<const std::uint32_t*>(&array);
    sum += std::accumulate(first, first + sizeof array / 4, std::uint64_t{0});
  };
  add(d.Win);
  add(d.Place);
  add(d.Show);
  add(d.Quinella);
  add(d.Exacta);
  add(d.Trifecta);
  add(d.DailyDouble);
  return sum;
}

}  // namespace

TEST(Tickets, CostAndPoolsAgree) {
  struct Case {
    const char* name;
    std::uint8_t race;
    Bet bet;
    std::uint32_t cost;
  };
  const Case cases[] = {
      {"win", 0, ticket(0, 7, 3, {}, {}), 7},
      {"across the board", 1, ticket(3, 5, 3, {}, {}), 15},
      {"quinella", 0, ticket(4, 9, 0, {5}, {}), 9},
      {"exacta box", 1, ticket(6, 5, 0, {4}, {}), 10},
      {"trifecta", 2, ticket(7, 1, 0, {1}, {2}), 1},
      {"daily double", 0, ticket(8, 3, 1, {1}, {}), 3},
      {"quinella wheel ALL", 0, ticket(9, 2, 0, {1, 2, 3, 4, 5, 6, 7}, {}), 14},
      {"exacta wheel", 1, ticket(10, 3, 0, {1, 2, 7}, {}), 9},
      // Seconds 2 and 3, thirds 2, 3 and 4: pairs (2,3), (2,4), (3,2), (3,4).
      {"trifecta wheel", 2, ticket(11, 2, 0, {1, 2}, {1, 2, 3}), 8},
      // The second leg runs in the second race, of 11 horses: the 11th counts.
      {"daily double wheel", 0, ticket(12, 4, 0, {0, 10}, {}), 8},
      // Marks beyond the race's field carry no meaning.
      {"quinella wheel with stale marks", 0, ticket(9, 3, 0, {1, 9, 11}, {}), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_day(c.race, {8, 11, 8});
    Ticket = c.bet;
    EXPECT_EQ(ticket_cost(Ticket), c.cost);
    UpdatePlayerBets();
    EXPECT_EQ(pool_total(DayDat), c.cost);
    EXPECT_EQ(entries_total(DayDat), c.cost);
  }
}

TEST(Tickets, PoolEntriesOfBoxAndTrifectaWheel) {
  set_day(1, {8, 8, 8});
  Ticket = ticket(6, 5, 1, {4}, {});
  UpdatePlayerBets();
  EXPECT_EQ(DayDat.Exacta[1][4], 5u);
  EXPECT_EQ(DayDat.Exacta[4][1], 5u);
  EXPECT_EQ(DayDat.TotalBets_Exacta, 10u);

  set_day(2, {8, 8, 8});
  Ticket = ticket(11, 2, 0, {1, 2}, {1, 2, 3});
  UpdatePlayerBets();
  EXPECT_EQ(DayDat.Trifecta[0][1][2], 2u);
  EXPECT_EQ(DayDat.Trifecta[0][1][3], 2u);
  EXPECT_EQ(DayDat.Trifecta[0][2][1], 2u);
  EXPECT_EQ(DayDat.Trifecta[0][2][3], 2u);
  EXPECT_EQ(DayDat.Trifecta[0][1][1], 0u);
  EXPECT_EQ(DayDat.TotalBets_Trifecta, 8u);

  // A daily double goes under the second race's horse, also one numbered like the first leg's.
  set_day(0, {8, 10, 8});
  Ticket = ticket(8, 3, 2, {2}, {});
  UpdatePlayerBets();
  EXPECT_EQ(DayDat.DailyDouble[2][2], 3u);
}

TEST(Tickets, HorseListText) {
  std::uint8_t marks[12] = {0, 1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1};
  EXPECT_EQ(horse_list_text(marks, 8, 7), "2,5,7");   // the mark at 12 lies beyond the field
  std::uint8_t all[12] = {1, 1, 0, 1, 1, 1, 1, 1};
  EXPECT_EQ(horse_list_text(all, 8, 7), "ALL");
  EXPECT_EQ(horse_list_text(all, 8, 8), "1,2,4,5,6,7,8");
}
