// A day and its tickets as the tests of mending and repairs write them: a card of three races of
// 8, 12 and 6 distinct horses (records 0 up), and tickets the game could have sold.
#pragma once

#include <cstdint>
#include <cstdio>

#include "store/bet_types.h"
#include "store/records.h"

namespace test {

// A ticket of type for amount dollars on slot first (and, for two horses, the mark second).
inline game::Bet sold_ticket(game::BetType type, std::uint32_t amount, std::uint8_t first,
                             int second = -1) {
  game::Bet bet{};
  bet.Type = game::code_of(type);
  bet.BaseAmount = bet.TotalCost = amount;
  bet.FirstHorse = first;
  if (second >= 0) {
    bet.SecondHorse[second] = 1;
  }
  std::snprintf(bet.Date, sizeof bet.Date, "10-Jan-24");
  std::snprintf(bet.Time, sizeof bet.Time, "12:00:00");
  return bet;
}

// A day at race k with clock t.
inline game::DayData day_at_race(std::uint8_t k, std::int32_t t) {
  game::DayData day{};
  day.RacesCompleted = k;
  day.ToPostTime = t;
  day.AvailableCredit = 200;
  const int fields[3] = {8, 12, 6};
  for (int r = 0, next = 0; r < 3; ++r) {
    for (int s = 0; s < 12; ++s) {
      day.TodaysLineup[r].slot[s] = s < fields[r] ? next++ : -1;
      day.TodaysLineup[r].jockey[s] = static_cast<std::uint8_t>(s);
    }
  }
  return day;
}

}  // namespace test
