// The bet-type table: each code reads back as its own row with its own texts, and each row's cost
// rule buys exactly the combinations its ticket names, laying exactly that money in its pools.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "betting/tickets.h"
#include "betting_fixture.h"
#include "store/bet_types.h"
#include "store/state.h"
#include "support/harness.h"

using namespace game;

namespace {

using betting::ticket;

// Every dollar of every per-choice pool.
std::uint64_t entries_total(const DayData& d) {
  std::uint64_t sum = 0;
  for (int a = 0; a < 12; ++a) {
    sum += std::uint64_t{d.Win[a]} + d.Place[a] + d.Show[a];
    for (int b = 0; b < 12; ++b) {
      sum += std::uint64_t{d.Quinella[a][b]} + d.Exacta[a][b] + d.DailyDouble[a][b];
      for (int c = 0; c < 12; ++c) {
        sum += d.Trifecta[a][b][c];
      }
    }
  }
  return sum;
}

}  // namespace

TEST(BetTypes, EachCodeReadsBackAsItsOwnRow) {
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    const BetTypeRule* rule = rule_for_code(static_cast<std::uint8_t>(code));
    ASSERT_EQ(rule != nullptr, code < 13);
    if (rule == nullptr) {
      continue;
    }
    EXPECT_EQ(code_of(rule->type), code);
    EXPECT_EQ(&rule_of(rule->type), rule);
    // The 19-byte rows the betting window and the ticket print hold the row's texts, NUL-padded.
    char name[19] = {};
    char ticket_code[19] = {};
    std::strncpy(name, rule->name, sizeof name - 1);
    std::strncpy(ticket_code, rule->code, sizeof ticket_code - 1);
    EXPECT_EQ(std::memcmp(sz_bet_type[code], name, sizeof name), 0) << rule->name;
    EXPECT_EQ(std::memcmp(sz_TType[code], ticket_code, sizeof ticket_code), 0) << rule->code;
  }
}

// One ticket of every kind, priced by hand, in a day of 8, 11 and 8 horses.
TEST(BetTypes, EveryRowsCostIsTheMoneyItsCombinationsLayInItsPools) {
  struct Case {
    std::uint8_t race;
    Bet bet;
    unsigned combinations;  // named by the ticket's horse marks; 0 for one-horse kinds
    std::uint32_t cost;
  };
  const Case cases[] = {
      {0, ticket(0, 7, 3, {}, {}), 0, 7},
      {0, ticket(1, 4, 0, {}, {}), 0, 4},
      {2, ticket(2, 9, 7, {}, {}), 0, 9},
      {1, ticket(3, 5, 2, {}, {}), 0, 15},  // win, place and show
      {0, ticket(4, 9, 0, {5}, {}), 1, 9},
      {1, ticket(5, 6, 10, {0}, {}), 1, 6},
      {1, ticket(6, 5, 0, {4}, {}), 1, 10},  // both orders of one pair
      {2, ticket(7, 1, 0, {1}, {2}), 1, 1},
      {0, ticket(8, 3, 1, {9}, {}), 1, 3},  // the second leg: the second race's 11 horses
      {0, ticket(9, 2, 0, {1, 2, 3, 4, 5, 6, 7, 9}, {}), 7, 14},  // 10 lies beyond the field
      {1, ticket(10, 3, 0, {1, 2, 7, 10}, {}), 4, 12},
      {2, ticket(11, 2, 0, {1, 2}, {1, 2, 3}), 4, 8},  // (2,3) (2,4) (3,2) (3,4)
      {0, ticket(12, 4, 0, {0, 8, 10}, {}), 3, 12},
  };
  test::Harness h;  // the day's files go to its directory
  std::set<int> codes;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << int{c.bet.Type});
    codes.insert(c.bet.Type);
    const BetTypeRule& rule = *rule_for_code(c.bet.Type);
    betting::set_up_betting_day(c.race, 1000.0, {8, 11, 8});
    EXPECT_EQ(for_each_combination(c.bet, HorsesThisRace, [](int, int) {}), c.combinations);
    EXPECT_EQ(ticket_cost(c.bet), c.cost);
    Ticket = c.bet;
    UpdatePlayerBets();
    EXPECT_EQ(betting::pool_total(DayDat), c.cost);
    EXPECT_EQ(entries_total(DayDat), c.cost);
    for (Pool pool : kAllPools) {
      const bool fed = std::find(rule.pools.begin(), rule.pools.end(), pool) != rule.pools.end();
      EXPECT_EQ(pool_total(DayDat, pool) != 0, fed) << pool_rule(pool).label;
    }
  }
  EXPECT_EQ(codes.size(), kBetTypeCount) << "a row without a case";
}

// The betting window's type menu, built from the table, reads as it always has in each race: the
// kinds offered, two blanks after each but a line's last kind whether or not that one is offered.
// Each key shown picks its own row, and the window's other keys pick none.
TEST(BetTypes, TypeMenuListsWhatEachRaceOffers) {
  struct Case {
    std::uint8_t race;
    const char* lines[kTypeMenuLines];
  };
  const Case cases[] = {
      {0, {"[W]in  [P]lace  [S]how", "[A]cross the Board  [D]aily Double", "[Q]uinella  "}},
      {1, {"[W]in  [P]lace  [S]how", "[A]cross the Board  ", "[E]xacta  "}},
      {2, {"[W]in  [P]lace  [S]how", "[A]cross the Board  ", "[T]rifecta"}},
  };
  for (const Case& c : cases) {
    for (std::uint8_t line = 0; line < kTypeMenuLines; ++line) {
      EXPECT_EQ(type_menu_line(line, c.race), c.lines[line])
          << "race " << int{c.race} << " line " << int{line};
    }
  }
  for (const char key : std::string("WPSAQETD")) {
    const BetTypeRule* row = menu_choice(key);
    ASSERT_NE(row, nullptr) << key;
    EXPECT_EQ(menu_key(*row), key);
    EXPECT_EQ(row->combination, Combination::Single) << key;
  }
  for (const char key : std::string("CHB\0", 4)) {
    EXPECT_EQ(menu_choice(key), nullptr) << int{key};
  }
}
