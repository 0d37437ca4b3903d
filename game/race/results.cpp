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
#include "store/record_files.h"
#include "store/state.h"

namespace game {

namespace {

enum Kind { kWin, kPlace, kShow, kQuinella, kExacta, kTrifecta, kDailyDouble };

std::uint8_t current_race() {
  return DayDat.RacesCompleted < 3 ? DayDat.RacesCompleted : 2;
}

bool offered(Kind kind) {
  return BetTypeFactor[current_race()][kind] != 0;
}

// The Daily Double is settled after the day's second race, on the first race's winner.
bool daily_double_settled() {
  return DayDat.RacesCompleted == 1;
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
        if (DayDat.RacesCompleted == 0) {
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
  const unsigned F = slot_index(Payoffs.First);
  const unsigned S = slot_index(Payoffs.Second);
  const unsigned T = slot_index(Payoffs.Third);
  const DayData& d = DayDat;
  auto price = [](std::uint32_t pool, std::uint32_t sum, std::uint8_t shares, std::uint32_t total) {
    return static_cast<float>(CalculatePayout(pool, sum, shares, total));
  };
  const std::uint32_t place_sum = d.Place[F] + d.Place[S];
  const std::uint32_t show_sum = d.Show[F] + d.Show[S] + d.Show[T];
  Payoffs.First_Win = price(d.Win[F], d.Win[F], 1, d.TotalBets_Win);
  Payoffs.First_Place = price(d.Place[F], place_sum, 2, d.TotalBets_Place);
  Payoffs.Second_Place = price(d.Place[S], place_sum, 2, d.TotalBets_Place);
  Payoffs.First_Show = price(d.Show[F], show_sum, 3, d.TotalBets_Show);
  Payoffs.Second_Show = price(d.Show[S], show_sum, 3, d.TotalBets_Show);
  Payoffs.Third_Show = price(d.Show[T], show_sum, 3, d.TotalBets_Show);
  if (offered(kQuinella)) {
    const std::uint32_t pair = d.Quinella[F][S] + d.Quinella[S][F];
    Payoffs.Quinella = price(pair, pair, 1, d.TotalBets_Quinella);
  }
  if (offered(kExacta)) {
    Payoffs.Exacta = price(d.Exacta[F][S], d.Exacta[F][S], 1, d.TotalBets_Exacta);
  }
  if (offered(kTrifecta)) {
    Payoffs.Trifecta = price(d.Trifecta[F][S][T], d.Trifecta[F][S][T], 1, d.TotalBets_Trifecta);
  }
  if (daily_double_settled()) {
    const std::uint32_t pool = d.DailyDouble[slot_index(d.DailyDoubleRace1)][F];
    Payoffs.DailyDouble = price(pool, pool, 1, d.TotalBets_DailyDouble);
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

  const long first = p.First + 1;
  const long second = p.Second + 1;
  char label[64];
  if (offered(kQuinella)) {
    std::snprintf(label, sizeof label, "$2 Quinella (%ld - %ld)", first < second ? first : second,
                  first < second ? second : first);
    print_exotic_line(8, label, p.Quinella);
  }
  if (offered(kExacta)) {
    std::snprintf(label, sizeof label, "$2 Exacta (%ld - %ld)", first, second);
    print_exotic_line(9, label, p.Exacta);
  }
  if (offered(kTrifecta)) {
    std::snprintf(label, sizeof label, "$2 Trifecta (%ld - %ld - %ld)", first, second,
                  static_cast<long>(p.Third) + 1);
    print_exotic_line(10, label, p.Trifecta);
  }
  if (daily_double_settled()) {
    std::snprintf(label, sizeof label, "$2 Daily Double (%ld - %ld)",
                  static_cast<long>(DayDat.DailyDoubleRace1) + 1, first);
    print_exotic_line(11, label, p.DailyDouble);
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
