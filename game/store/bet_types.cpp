// The bet-type and pool tables and the lookups over them. A row's index is its code in the Bet
// record, so the rows stay in code order; the static_asserts below keep the two tables agreeing
// with each other (every type's pools take its number of horses in its races, every pool's single
// feeds that pool alone).
#include "store/bet_types.h"

#include <cstdio>
#include <string>
#include <utility>

#include "store/state.h"

namespace game {

namespace {

// Type, name, ticket code, type-menu entry and line, combination, its single, horses, legs, pools.
constexpr BetTypeRule kBetTypes[kBetTypeCount] = {
    {BetType::Win, "Win", "  WIN  ", "[W]in", 0, Combination::Single, BetType::Win, 1,
     Legs::OneRace, PoolList(Pool::Win)},
    {BetType::Place, "Place", " PLACE ", "[P]lace", 0, Combination::Single, BetType::Place, 1,
     Legs::OneRace, PoolList(Pool::Place)},
    {BetType::Show, "Show", " SHOW  ", "[S]how", 0, Combination::Single, BetType::Show, 1,
     Legs::OneRace, PoolList(Pool::Show)},
    {BetType::WinPlaceShow, "Win, Place & Show", " W/P/S ", "[A]cross the Board", 1,
     Combination::Single, BetType::WinPlaceShow, 1, Legs::OneRace,
     PoolList(Pool::Win, Pool::Place, Pool::Show)},
    {BetType::Quinella, "Quinella", " QUIN  ", "[Q]uinella", 2, Combination::Single,
     BetType::Quinella, 2, Legs::OneRace, PoolList(Pool::Quinella)},
    {BetType::Exacta, "Exacta", "EXACTA ", "[E]xacta", 2, Combination::Single, BetType::Exacta, 2,
     Legs::OneRace, PoolList(Pool::Exacta)},
    {BetType::ExactaBox, "Exacta Box", "EXA BOX", nullptr, 0, Combination::Box, BetType::Exacta, 2,
     Legs::OneRace, PoolList(Pool::Exacta)},
    {BetType::Trifecta, "Trifecta", " TRIF  ", "[T]rifecta", 2, Combination::Single,
     BetType::Trifecta, 3, Legs::OneRace, PoolList(Pool::Trifecta)},
    {BetType::DailyDouble, "Daily Double", "DLY DBL", "[D]aily Double", 1, Combination::Single,
     BetType::DailyDouble, 2, Legs::FirstAndSecondRace, PoolList(Pool::DailyDouble)},
    {BetType::QuinellaWheel, "Quinella Wheel", "QUI WHL", nullptr, 0, Combination::Wheel,
     BetType::Quinella, 2, Legs::OneRace, PoolList(Pool::Quinella)},
    {BetType::ExactaWheel, "Exacta Wheel", "EXA WHL", nullptr, 0, Combination::Wheel,
     BetType::Exacta, 2, Legs::OneRace, PoolList(Pool::Exacta)},
    {BetType::TrifectaWheel, "Trifecta Wheel", "TRI WHL", nullptr, 0, Combination::Wheel,
     BetType::Trifecta, 3, Legs::OneRace, PoolList(Pool::Trifecta)},
    {BetType::DailyDoubleWheel, "Daily Double Wheel", "D D WHL", nullptr, 0, Combination::Wheel,
     BetType::DailyDouble, 2, Legs::FirstAndSecondRace, PoolList(Pool::DailyDouble)},
};

// Label, finishers paid, whether a pair wins only in order, and the pool's single kind.
constexpr PoolRule kPools[kPoolCount] = {
    {"Win", 1, true, BetType::Win},
    {"Place", 2, true, BetType::Place},
    {"Show", 3, true, BetType::Show},
    {"Quinella", 1, false, BetType::Quinella},
    {"Exacta", 1, true, BetType::Exacta},
    {"Trifecta", 1, true, BetType::Trifecta},
    {"Daily Double", 1, true, BetType::DailyDouble},
};

// Table indexes come from the enumerator's value, so the enum's order and the table's order must
// move together. Being constexpr lets the checks below use it while compiling.
constexpr std::size_t index_of(BetType type) {
  return static_cast<std::size_t>(type);
}
constexpr std::size_t index_of(Pool pool) {
  return static_cast<std::size_t>(pool);
}

// Stands in for strlen, which the language does not promise in constant expressions. The text must
// not be null, so a menu label is tested before it is measured or read.
constexpr std::size_t length_of(const char* text) {
  std::size_t n = 0;
  while (text[n] != '\0') {
    ++n;
  }
  return n;
}

// A type-menu entry: "[K]..." with an upper-case key, on one of the menu's lines.
constexpr bool is_menu_entry(const char* label, std::uint8_t line) {
  // The tests run left to right and stop at the first failure, so a label shorter than three
  // characters ends at its terminator and nothing behind it is read.
  return label[0] == '[' && label[1] >= 'A' && label[1] <= 'Z' && label[2] == ']' &&
         line < kTypeMenuLines;
}

// Compares each pair of rows once and passes over rows without a label. With a shared key,
// menu_choice would return the earlier row and the later kind could not be picked.
constexpr bool menu_keys_differ() {
  for (std::size_t i = 0; i < kBetTypeCount; ++i) {
    for (std::size_t j = i + 1; j < kBetTypeCount; ++j) {
      const char* a = kBetTypes[i].menu_label;
      const char* b = kBetTypes[j].menu_label;
      if (a != nullptr && b != nullptr && a[1] == b[1]) {
        return false;
      }
    }
  }
  return true;
}

constexpr bool rows_are_sound() {
  for (std::size_t i = 0; i < kBetTypeCount; ++i) {
    const BetTypeRule& row = kBetTypes[i];
    const BetTypeRule& single = kBetTypes[index_of(row.single)];
    // A row must stand at its own code, and its name must fit the 18 characters that text_column
    // copies. The comparison of addresses ties the menu to the singles: Exacta names itself and
    // needs a label, while Exacta Box (row 6) names Exacta (row 5) and must have none.
    if (index_of(row.type) != i || length_of(row.name) > 18 || length_of(row.code) != 7 ||
        single.combination != Combination::Single ||
        (row.menu_label != nullptr) != (&single == &row) ||
        (row.menu_label != nullptr && !is_menu_entry(row.menu_label, row.menu_line))) {
      return false;
    }
    for (Pool pool : row.pools) {
      // winning_combination takes horses and legs from the pool's single, not from the ticket's
      // type, so both must agree. The Trifecta Wheel takes three horses, as the Trifecta pool's
      // single does.
      const BetTypeRule& pool_single = kBetTypes[index_of(kPools[index_of(pool)].single)];
      if (pool_single.horses != row.horses || pool_single.legs != row.legs) {
        return false;
      }
    }
  }
  for (std::size_t p = 0; p < kPoolCount; ++p) {
    const BetTypeRule& single = kBetTypes[index_of(kPools[p].single)];
    // The reverse direction: Win, Place & Show also feeds the Win pool, but with three pools it
    // can't serve as that pool's single.
    if (single.combination != Combination::Single || single.pools.size() != 1 ||
        index_of(single.pools.front()) != p) {
      return false;
    }
  }
  return true;
}
// A table edit that breaks one of these rules stops the build, so the lookups below don't test for
// it at run time.
static_assert(rows_are_sound());
static_assert(menu_keys_differ());

// The two text columns as the 19-byte rows that sz_bet_type and sz_TType have always had.
struct TextColumn {
  char rows[kBetTypeCount][19];
};
constexpr TextColumn text_column(const char* BetTypeRule::*field) {
  // The braces fill all rows with zeros, and at most 18 characters are copied, so byte 19 stays a
  // terminator. "Daily Double Wheel" uses all 18.
  TextColumn column{};
  for (std::size_t t = 0; t < kBetTypeCount; ++t) {
    const char* text = kBetTypes[t].*field;
    for (std::size_t i = 0; text[i] != '\0' && i < 18; ++i) {
      column.rows[t][i] = text[i];
    }
  }
  return column;
}
constexpr TextColumn kNames = text_column(&BetTypeRule::name);
constexpr TextColumn kCodes = text_column(&BetTypeRule::code);

}  // namespace

// The sizes are part of the reference's type, so a fourteenth bet type won't compile until the 13
// is changed here and in the declaration.
const char (&sz_bet_type)[13][19] = kNames.rows;
const char (&sz_TType)[13][19] = kCodes.rows;

// There is no range check: a byte read from a Bet record has to go through rule_for_code before it
// is treated as a type.
const BetTypeRule& rule_of(BetType type) {
  return kBetTypes[index_of(type)];
}

const PoolRule& pool_rule(Pool pool) {
  return kPools[index_of(pool)];
}

const BetTypeRule& pool_single(Pool pool) {
  return rule_of(pool_rule(pool).single);
}

std::uint8_t code_of(BetType type) {
  return static_cast<std::uint8_t>(type);
}

// Codes 0 to 12 name a row; 13 and above give nullptr, which the caller must test before using the
// result.
const BetTypeRule* rule_for_code(std::uint8_t code) {
  return code < kBetTypeCount ? &kBetTypes[code] : nullptr;
}

char menu_key(const BetTypeRule& rule) {
  return rule.menu_label != nullptr ? rule.menu_label[1] : '\0';
}

const BetTypeRule* menu_choice(char key) {
  for (const BetTypeRule& row : kBetTypes) {
    // Without the test for '\0', a zero key would match the first row that has no label, Exacta
    // Box. The comparison is case-sensitive, so callers pass upper case.
    if (key != '\0' && menu_key(row) == key) {
      return &row;
    }
  }
  return nullptr;
}

std::string type_menu_line(std::uint8_t line, std::uint8_t race) {
  const BetTypeRule* last = nullptr;
  for (const BetTypeRule& row : kBetTypes) {
    if (row.menu_label != nullptr && row.menu_line == line) {
      last = &row;
    }
  }
  std::string text;
  for (const BetTypeRule& row : kBetTypes) {
    if (row.menu_label != nullptr && row.menu_line == line && is_offered(row.type, race)) {
      text += row.menu_label;
      text += &row == last ? "" : "  ";
    }
  }
  return text;
}

// Asking for Combination::Single gives the single itself, and a pairing with no row, such as a
// Trifecta box, gives nullopt. Passing a wheel or box as the single finds nothing, since no row
// names one as its single.
std::optional<BetType> variant_of(BetType single, Combination combination) {
  for (const BetTypeRule& row : kBetTypes) {
    if (row.single == single && row.combination == combination) {
      return row.type;
    }
  }
  return std::nullopt;
}

std::uint32_t stakes_per_combination(const BetTypeRule& rule) {
  // An Exacta Box feeds one pool in two orders and costs 2 base amounts; Win, Place & Show feeds
  // three pools in one order and costs 3.
  const auto orders = rule.combination == Combination::Box ? 2U : 1U;
  return static_cast<std::uint32_t>(rule.pools.size()) * orders;
}

std::uint8_t crowd_weight(std::uint8_t race, Pool pool) {
  // A race index past the third is answered with 0 before the table is indexed, so is_offered is
  // false for it too.
  return race < 3 ? BetTypeFactor[race][index_of(pool)] : 0;
}

bool is_offered(BetType type, std::uint8_t race) {
  // Only the first pool's weight decides, so Win, Place & Show is sold wherever Win is, whatever
  // the weights of Place and Show.
  return crowd_weight(race, rule_of(type).pools.front()) != 0;
}

bool is_priced_after(Pool pool, std::uint8_t race) {
  // The two-race pool is settled by the race index alone. Its crowd weight is not consulted, so a
  // zero weight in the second race does not keep it from being priced.
  if (pool_single(pool).legs == Legs::FirstAndSecondRace) {
    return race == kSecondLegRace;
  }
  return crowd_weight(race, pool) != 0;
}

std::uint32_t pool_total(const DayData& day, Pool pool) {
  // Each pool has its own field in the day record, so a new pool needs a case here, in pool_stake,
  // in add_stake and in price_field.
  switch (pool) {
    case Pool::Win:
      return day.TotalBets_Win;
    case Pool::Place:
      return day.TotalBets_Place;
    case Pool::Show:
      return day.TotalBets_Show;
    case Pool::Quinella:
      return day.TotalBets_Quinella;
    case Pool::Exacta:
      return day.TotalBets_Exacta;
    case Pool::Trifecta:
      return day.TotalBets_Trifecta;
    case Pool::DailyDouble:
      return day.TotalBets_DailyDouble;
  }
  return 0;
}

std::uint32_t pool_stake(const DayData& day, Pool pool, const PoolChoice& c) {
  // The slots index the arrays directly and unchecked, and only those the pool uses are read. A
  // pair is looked up in the order given, even for Quinella, so it must be asked for in the order
  // in which add_stake was given it.
  switch (pool) {
    case Pool::Win:
      return day.Win[c.first];
    case Pool::Place:
      return day.Place[c.first];
    case Pool::Show:
      return day.Show[c.first];
    case Pool::Quinella:
      return day.Quinella[c.first][c.second];
    case Pool::Exacta:
      return day.Exacta[c.first][c.second];
    case Pool::Trifecta:
      return day.Trifecta[c.first][c.second][c.third];
    case Pool::DailyDouble:
      return day.DailyDouble[c.first][c.second];
  }
  return 0;
}

// The day record is packed, so its fields are added to in place rather than through references.
void add_stake(DayData& day, Pool pool, const PoolChoice& c, std::uint32_t amount) {
  // The entry and the total grow together, which keeps the total equal to the sum of the entries.
  // One call feeds one pool, so a ticket on several pools takes one call for each.
  switch (pool) {
    case Pool::Win:
      day.Win[c.first] += amount;
      day.TotalBets_Win += amount;
      return;
    case Pool::Place:
      day.Place[c.first] += amount;
      day.TotalBets_Place += amount;
      return;
    case Pool::Show:
      day.Show[c.first] += amount;
      day.TotalBets_Show += amount;
      return;
    case Pool::Quinella:
      day.Quinella[c.first][c.second] += amount;
      day.TotalBets_Quinella += amount;
      return;
    case Pool::Exacta:
      day.Exacta[c.first][c.second] += amount;
      day.TotalBets_Exacta += amount;
      return;
    case Pool::Trifecta:
      day.Trifecta[c.first][c.second][c.third] += amount;
      day.TotalBets_Trifecta += amount;
      return;
    case Pool::DailyDouble:
      day.DailyDouble[c.first][c.second] += amount;
      day.TotalBets_DailyDouble += amount;
      return;
  }
}

WinningCombination winning_combination(Pool pool, const BetPayoffs& p, std::int32_t dd_race1) {
  const BetTypeRule& single = pool_single(pool);
  if (single.legs == Legs::FirstAndSecondRace) {
    // The first leg's winner comes from dd_race1, because the payoffs hold only the finish of the
    // race just run. For the other pools dd_race1 is ignored.
    return {{dd_race1, p.First, 0}, single.horses};
  }
  // All three finishers are filled in whatever the pool; horses tells the reader how many of the
  // slots count.
  return {{p.First, p.Second, p.Third}, single.horses};
}

std::string combination_text(Pool pool, const WinningCombination& win) {
  long numbers[3] = {};
  for (int k = 0; k < win.horses && k < 3; ++k) {
    // Slots count from 0 and printed numbers from 1, so slots 2 and 4 read "3 - 5".
    numbers[k] = static_cast<long>(win.slots[k]) + 1;
  }
  // Only a pool that pays in either order is sorted. A finish of slots 6 and 1 reads "2 - 7" for
  // Quinella but "7 - 2" for Exacta.
  if (!pool_rule(pool).is_in_order && numbers[1] < numbers[0]) {
    std::swap(numbers[0], numbers[1]);
  }
  char text[64];
  if (win.horses >= 3) {
    std::snprintf(text, sizeof text, "%ld - %ld - %ld", numbers[0], numbers[1], numbers[2]);
  } else {
    std::snprintf(text, sizeof text, "%ld - %ld", numbers[0], numbers[1]);
  }
  return text;
}

// Returns a pointer to member, not a price, so the caller applies it to its own BetPayoffs and one
// mapping serves both reading and writing.
float BetPayoffs::*price_field(Pool pool, int place) {
  switch (pool) {
    case Pool::Win:
      return &BetPayoffs::First_Win;
    case Pool::Place:
      // Any place other than 0 counts as second here, and for Show any place other than 0 or 1
      // counts as third; the remaining pools ignore the place.
      return place == 0 ? &BetPayoffs::First_Place : &BetPayoffs::Second_Place;
    case Pool::Show:
      return place == 0   ? &BetPayoffs::First_Show
             : place == 1 ? &BetPayoffs::Second_Show
                          : &BetPayoffs::Third_Show;
    case Pool::Quinella:
      return &BetPayoffs::Quinella;
    case Pool::Exacta:
      return &BetPayoffs::Exacta;
    case Pool::Trifecta:
      return &BetPayoffs::Trifecta;
    case Pool::DailyDouble:
      return &BetPayoffs::DailyDouble;
  }
  // Reached only for a value outside the enum; it still yields a valid member pointer, so the
  // caller has no null case to handle.
  return &BetPayoffs::First_Win;
}

}  // namespace game
