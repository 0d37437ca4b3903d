// The kinds of bet as data. One row per bet type says what the betting window asks for, what the
// ticket shows, what it costs, which pools its money goes into and how it is paid; one row per pool
// says how that pool pays. The Bet record keeps a type as its code byte, the row's index: code_of
// and rule_for_code are the one place where that byte is written and read back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "store/records.h"

namespace game {

enum class BetType : std::uint8_t {
  Win,
  Place,
  Show,
  WinPlaceShow,
  Quinella,
  Exacta,
  ExactaBox,
  Trifecta,
  DailyDouble,
  QuinellaWheel,
  ExactaWheel,
  TrifectaWheel,
  DailyDoubleWheel,
};
inline constexpr std::size_t kBetTypeCount = 13;

// The day's pools, in the order of BetTypeFactor's columns.
enum class Pool : std::uint8_t { Win, Place, Show, Quinella, Exacta, Trifecta, DailyDouble };
inline constexpr std::size_t kPoolCount = 7;
inline constexpr Pool kAllPools[kPoolCount] = {Pool::Win,        Pool::Place,  Pool::Show,
                                               Pool::Quinella,   Pool::Exacta, Pool::Trifecta,
                                               Pool::DailyDouble};

// What a ticket's base amount buys, once for each pool it feeds.
enum class Combination : std::uint8_t {
  Single,  // the one combination named
  Wheel,   // each marked second horse (for three horses, each marked second-third pair)
  Box,     // the pair named, in both orders; it wins in either
};

// The races a ticket's horses run in.
enum class Legs : std::uint8_t {
  OneRace,             // all in the race open for betting
  FirstAndSecondRace,  // the first horse in the day's first race, the seconds in its second race
};
inline constexpr std::uint8_t kFirstLegRace = 0;   // race index of a two-race ticket's first leg
inline constexpr std::uint8_t kSecondLegRace = 1;  // and of its second, after which it is paid

// The pools a bet type feeds, in the order its winning parts are paid: one, or Win, Place and Show.
class PoolList {
 public:
  constexpr explicit PoolList(Pool only) : pools_{only}, count_(1) {}
  constexpr PoolList(Pool first, Pool second, Pool third)
      : pools_{first, second, third}, count_(3) {}
  constexpr const Pool* begin() const { return pools_; }
  constexpr const Pool* end() const { return pools_ + count_; }
  constexpr std::size_t size() const { return count_; }
  constexpr Pool front() const { return pools_[0]; }

 private:
  Pool pools_[3] = {};
  std::uint8_t count_ = 0;
};

struct BetTypeRule {
  BetType type;
  const char* name;  // shown in the betting window, at most 18 characters
  const char* code;  // printed on the ticket, 7 characters
  // Its entry in the type menu, its key in brackets ("[W]in"), and the menu line that lists it
  // (0..kTypeMenuLines - 1); nullptr for a wheel or a box, which the combination menu chooses.
  const char* menu_label;
  std::uint8_t menu_line;
  Combination combination;  // what the base amount buys
  BetType single;           // the single bet a wheel or box is made of; for a single, itself
  std::uint8_t horses;      // horses per combination: 1, 2 (with seconds) or 3 (and thirds)
  Legs legs;                // the races those horses run in
  PoolList pools;           // fed in this order; the first one's BetTypeFactor column offers it
};

inline constexpr std::uint8_t kTypeMenuLines = 3;  // lines of the betting window's type menu

struct PoolRule {
  const char* label;         // "Win", "Quinella", ... in payoff lines and the results box
  std::uint8_t places_paid;  // one-horse pools: finishers paid (Win 1, Place 2, Show 3)
  bool is_in_order;          // false when a pair wins in either order (and is shown low - high)
  BetType single;            // its plain single: what the crowd bets into it, what its price is for
};

const BetTypeRule& rule_of(BetType type);             // the row of a type
const PoolRule& pool_rule(Pool pool);                 // the row of a pool
const BetTypeRule& pool_single(Pool pool);            // the row of the pool's single kind
std::uint8_t code_of(BetType type);                   // the Bet record's Type byte for a type
const BetTypeRule* rule_for_code(std::uint8_t code);  // its row; nullptr when it names no type
const BetTypeRule* menu_choice(char key);             // the row a type-menu key (upper case) picks
char menu_key(const BetTypeRule& rule);  // the key that picks it in the type menu; 0 for none
// One line of the type menu: the kinds it lists that race (0..2) offers, in table order, each but
// the line's last kind followed by two blanks (so the line's layout does not shift with the race).
std::string type_menu_line(std::uint8_t line, std::uint8_t race);
// The wheel or box made of a single, when there is one.
std::optional<BetType> variant_of(BetType single, Combination combination);
// Base amounts a ticket pays per combination it buys: one per pool, twice for a box.
std::uint32_t stakes_per_combination(const BetTypeRule& rule);

// BetTypeFactor for a race (0..2) and pool: the crowd's weight; 0 = the pool is not offered.
std::uint8_t crowd_weight(std::uint8_t race, Pool pool);
bool is_offered(BetType type, std::uint8_t race);  // sold in that race's betting
// Whether the race just run (0..2) prices the pool: a one-race pool where it was offered, a
// two-race pool after its second leg.
bool is_priced_after(Pool pool, std::uint8_t race);

// One combination of a pool: slots of the first, second and third horse (unused ones 0).
struct PoolChoice {
  int first = 0;
  int second = 0;
  int third = 0;
};
std::uint32_t pool_total(const DayData& day, Pool pool);  // dollars in the whole pool
// Dollars on one choice of the pool; the choice's slots must be 0..11.
std::uint32_t pool_stake(const DayData& day, Pool pool, const PoolChoice& choice);
// Adds amount to the choice's entry and to the pool's total.
void add_stake(DayData& day, Pool pool, const PoolChoice& choice, std::uint32_t amount);

// The finish's winning combination of a pool, in the order a ticket names it: first, second and
// third, or for a two-race pool the first race's winner (dd_race1) and this race's.
struct WinningCombination {
  std::int32_t slots[3];
  std::uint8_t horses;
};
WinningCombination winning_combination(Pool pool, const BetPayoffs& payoffs, std::int32_t dd_race1);
std::string combination_text(Pool pool, const WinningCombination& win);  // "3 - 5", numbers 1 up
// The price field of a pool for its place (0..2; 0 for every pool paid on a combination).
float BetPayoffs::*price_field(Pool pool, int place);

}  // namespace game
