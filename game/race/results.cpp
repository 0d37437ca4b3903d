// After the race: the first three finishers, the pari-mutuel prices of every kind of bet offered in
// the race (a 17 % take, winning stakes paid back, cut to cents and broken to 20 cents, never below
// $2.10 for a winning ticket), the runners' histories, the results box and the ticket payoff.
#include "race/results.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "betting/ticket_payoff.h"
#include "common/timing.h"
#include "door.h"
#include "race/horse_history.h"
#include "store/bet_types.h"
#include "store/record_files.h"
#include "store/state.h"

namespace game {

namespace {

std::uint8_t current_race() {
  return DayDat.RacesCompleted < 3 ? DayDat.RacesCompleted : 2;
}

// The lines of the results box below the first three finishers, one per pool paid on a
// combination, each shown only after a race that prices it.
struct CombinationLine {
  Pool pool;
  int row;
};
constexpr CombinationLine kCombinationLines[] = {
    {Pool::Quinella, 8}, {Pool::Exacta, 9}, {Pool::Trifecta, 10}, {Pool::DailyDouble, 11}};

bool is_priced(Pool pool) {
  return is_priced_after(pool, current_race());
}

// Slots come from the day file: keep them inside the pool tables.
unsigned slot_index(std::int32_t slot) {
  return slot >= 0 && slot < 12 ? static_cast<unsigned>(slot) : 0;
}

// The name of a slot's horse in the current race, always terminated.
struct HorseName {
  char text[sizeof HorseData::Name + 1] = {};
};

HorseName name_of(std::int32_t slot) {
  HorseData horse = {};
  std::int32_t record = DayDat.TodaysLineup[current_race()].slot[slot_index(slot)];
  GetHorseRecord(&horse, &record);
  HorseName name;
  std::memcpy(name.text, horse.Name, sizeof horse.Name);
  return name;
}

void print_exotic_line(int row, const char* label, float price) {
  od_set_cursor(row, 14);
  od_printf("%-30s%10.2f\n\r", label, static_cast<double>(price));
}

float payout_price(std::uint32_t pool, std::uint32_t sum, std::uint8_t shares,
                   std::uint32_t total) {
  return static_cast<float>(CalculatePayout(pool, sum, shares, total));
}

// A one-horse pool: its paid finishers share what is left of it equally, each share divided among
// the money on that horse.
void price_places(Pool pool) {
  const std::int32_t finishers[3] = {Payoffs.First, Payoffs.Second, Payoffs.Third};
  const std::uint8_t places = pool_rule(pool).places_paid;
  std::uint32_t stakes[3] = {};
  std::uint32_t sum = 0;
  for (std::uint8_t k = 0; k < places && k < 3; ++k) {
    stakes[k] = pool_stake(DayDat, pool, {static_cast<int>(slot_index(finishers[k]))});
    sum += stakes[k];
  }
  for (std::uint8_t k = 0; k < places && k < 3; ++k) {
    Payoffs.*price_field(pool, k) = payout_price(stakes[k], sum, places, pool_total(DayDat, pool));
  }
}

// A pool paid on a combination: the money on the winning one, both orders of an unordered pair.
void price_combination(Pool pool) {
  const WinningCombination win = winning_combination(pool, Payoffs, DayDat.DailyDoubleRace1);
  const PoolChoice named{static_cast<int>(slot_index(win.slots[0])),
                         static_cast<int>(slot_index(win.slots[1])),
                         static_cast<int>(slot_index(win.slots[2]))};
  std::uint32_t stake = pool_stake(DayDat, pool, named);
  if (!pool_rule(pool).is_in_order) {
    stake += pool_stake(DayDat, pool, {named.second, named.first, named.third});
  }
  Payoffs.*price_field(pool, 0) = payout_price(stake, stake, 1, pool_total(DayDat, pool));
}

}  // namespace

double CalculatePayout(std::uint32_t WinningPool, std::uint32_t SumOfWinningPools,
                       std::uint8_t NumberOfWinningPools, std::uint32_t TotalPool) {
  if (WinningPool == 0 || NumberOfWinningPools == 0) {
    return 0.0;
  }
  const double total = TotalPool;
  double price = (total - total * 0.17 - static_cast<double>(SumOfWinningPools)) /
                 static_cast<double>(NumberOfWinningPools);
  price = price / static_cast<double>(WinningPool);
  price = std::trunc(price * 100) / 100;
  price = price * 2 + 2;
  price = std::trunc(price * 5) / 5;
  return price < 2.10 ? 2.10 : price;
}

void GetFinishResults(std::uint8_t horse_count) {
  if (horse_count > 12) {
    horse_count = 12;
  }
  for (std::uint8_t slot = 0; slot < horse_count; ++slot) {
    switch (DayDat.FinishOrder[slot]) {
      case 1:
        Payoffs.First = slot;
        if (DayDat.RacesCompleted == kFirstLegRace) {
          DayDat.DailyDoubleRace1 = slot;
        }
        break;
      case 2:
        Payoffs.Second = slot;
        break;
      case 3:
        Payoffs.Third = slot;
        break;
      default:
        break;
    }
  }
  for (Pool pool : kAllPools) {
    if (pool_single(pool).horses == 1) {
      price_places(pool);
    } else if (is_priced(pool)) {
      price_combination(pool);
    }
  }
}

void DisplayFinishResults() {
  od_set_attrib(0x2F);
  od_draw_box(12, 1, 68, 12);

  char date[40] = "";
  door::format_local(date, sizeof date, "%B %d, %Y", calendar_from_file(DayDat.RaceTime));
  const std::uint8_t length = DayDat.TodaysLineup[current_race()].RaceLength;
  char title[80];
  std::snprintf(title, sizeof title, "RACE %d    %s    %s", DayDat.RacesCompleted + 1, date,
                length < 8 ? sz_RaceLength[length] : "");
  const int title_length = static_cast<int>(std::strlen(title));
  od_set_cursor(2, 12 + (56 - title_length) / 2 + 1);
  od_printf("%s", title);

  const BetPayoffs& p = Payoffs;
  od_set_cursor(4, 14);
  od_printf("%2ld %-20s%10.2f%10.2f%10.2f\n\r", static_cast<long>(p.First) + 1,
            name_of(p.First).text, static_cast<double>(p.First_Win),
            static_cast<double>(p.First_Place), static_cast<double>(p.First_Show));
  od_set_cursor(5, 14);
  od_printf("%2ld %-20s          %10.2f%10.2f\n\r", static_cast<long>(p.Second) + 1,
            name_of(p.Second).text, static_cast<double>(p.Second_Place),
            static_cast<double>(p.Second_Show));
  od_set_cursor(6, 14);
  od_printf("%2ld %-20s                    %10.2f\n\r", static_cast<long>(p.Third) + 1,
            name_of(p.Third).text, static_cast<double>(p.Third_Show));

  for (const CombinationLine& line : kCombinationLines) {
    if (is_priced(line.pool)) {
      const WinningCombination win = winning_combination(line.pool, p, DayDat.DailyDoubleRace1);
      char label[64];
      std::snprintf(label, sizeof label, "$2 %s (%s)", pool_rule(line.pool).label,
                    combination_text(line.pool, win).c_str());
      print_exotic_line(line.row, label, p.*price_field(line.pool, 0));
    }
  }
}

void PayLoop(std::uint8_t horse_count) {
  od_clear_keybuffer();
  GetFinishResults(horse_count);
  SaveHorseHistory(horse_count);
  DisplayFinishResults();
  TimedWait(60.0, TRUE);
  PayTickets();
}

}  // namespace game
