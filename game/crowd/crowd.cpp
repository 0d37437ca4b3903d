// The crowd's bets. Each horse gets a perception from its last four finishes plus a whim; a plan of
// 500 to 999 bets per horse is made when betting opens and placed in batches each time the clock
// passes a multiple of 30 seconds, bringing the count up to the share of the plan the elapsed time
// calls for. The plan and the count live in the day file; the batch schedule lives only for the
// program run (the program's Crowd, in state.h), so a restarted program catches up at its first
// update. The crowd bets each pool's plain single kind, choosing pools by BetTypeFactor's weights.
#include "crowd/crowd.h"

#include <cstring>

#include "common/r250.h"
#include "store/bet_types.h"
#include "store/record_files.h"
#include "store/state.h"

namespace game {

namespace {

constexpr std::int32_t kBatchSeconds = 30;
constexpr int kHistoryLooked = 4;
// The whim added to a horse's perception, indexed by the sum of two dice counted from 0.
constexpr std::int8_t whim_array[11] = {48, 24, 12, 6, 3, 0, -1, -2, -4, -8, -12};

bool accepted(std::uint8_t slot) {
  return r250n(101) < SpectatorPerceptionFactor[slot];
}

// Horses among the first `horses` that the crowd can back at all: a perception above 0. Every
// horse of a race set up in a session has 10 or more; a perception never worked out is 0, and a
// choice among horses none of which can be accepted would draw for ever.
template <typename Perception>
int backable(const Perception* perception, std::uint8_t horses) {
  int count = 0;
  for (std::uint8_t slot = 0; slot < horses && slot < 12; ++slot) {
    count += perception[slot] > 0 ? 1 : 0;
  }
  return count;
}

// A second horse for slot1, never slot1 itself, chosen in proportion to perception.
std::uint8_t second_horse(std::uint8_t slot1) {
  std::uint8_t slot2 = 0;
  do {
    do {
      slot2 = static_cast<std::uint8_t>(r250n(HorsesThisRace));
    } while (slot2 == slot1);
  } while (!accepted(slot2));
  return slot2;
}

// A third horse for slot1 and slot2, never either of them, chosen in proportion to perception.
std::uint8_t third_horse(std::uint8_t slot1, std::uint8_t slot2) {
  std::uint8_t slot3 = 0;
  do {
    do {
      slot3 = static_cast<std::uint8_t>(r250n(HorsesThisRace));
    } while (slot3 == slot1 || slot3 == slot2);
  } while (!accepted(slot3));
  return slot3;
}

// A horse of the day's second race, chosen by its own perception; it may carry any number.
std::uint8_t second_race_horse() {
  std::uint8_t slot2 = 0;
  do {
    slot2 = static_cast<std::uint8_t>(r250n(Race2HorsesThisRace));
  } while (!(static_cast<int>(r250n(101)) < Race2SpectatorPerceptionFactor[slot2]));
  return slot2;
}

// A pool drawn for the race, each in proportion to its weight; pools of weight 0 never come up.
Pool crowd_pool(std::uint8_t race) {
  Pool pool = Pool::Win;
  do {
    pool = kAllPools[r250n(static_cast<std::uint16_t>(kPoolCount))];
  } while (!(crowd_weight(race, pool) > r250n(101)));
  return pool;
}

// Completes the pool's single kind from slot1, its horses chosen as the kind names them.
void place_crowd_bet(Pool pool, std::uint8_t slot1, std::uint8_t bet) {
  const BetTypeRule& kind = rule_of(pool_rule(pool).single);
  PoolChoice choice{slot1, 0, 0};
  if (kind.horses >= 2 && kind.legs == Legs::FirstAndSecondRace) {
    if (backable(Race2SpectatorPerceptionFactor, Race2HorsesThisRace) == 0) {
      return;
    }
    choice.second = second_race_horse();
  } else if (kind.horses >= 2) {
    choice.second = second_horse(slot1);
  }
  if (kind.horses >= 3) {
    choice.third = third_horse(slot1, static_cast<std::uint8_t>(choice.second));
  }
  add_stake(DayDat, pool, choice, bet);
}

// Whatever a history entry from disk holds, a place of 0 counts nothing rather than dividing by
// zero.
float form_points(const HorseData& horse) {
  float points = 0.0F;
  for (int k = 0; k < kHistoryLooked; ++k) {
    const HorseHistoricalData& entry = horse.HorseHistory[k];
    if (calendar_from_file(entry.RaceTime) == 0) {
      break;
    }
    if (entry.FinishOrder > 0) {
      points += (1.0F / static_cast<float>(entry.FinishOrder)) / static_cast<float>(k + 1);
    }
  }
  return points;
}

}  // namespace

// The program's crowd, declared with the other program-wide records in store/state.h; defined here
// beside its class, which the store folder below cannot see.
Crowd crowd;

void Crowd::restart_schedule() {
  *this = Crowd{};
}

void restart_crowd_schedule() {
  crowd.restart_schedule();
}

void ClearBetMatrix() {
  DayDat.TotalBets_Win = DayDat.TotalBets_Place = DayDat.TotalBets_Show = 0;
  DayDat.TotalBets_Quinella = DayDat.TotalBets_Exacta = DayDat.TotalBets_Trifecta = 0;
  std::memset(DayDat.Win, 0, sizeof DayDat.Win);
  std::memset(DayDat.Place, 0, sizeof DayDat.Place);
  std::memset(DayDat.Show, 0, sizeof DayDat.Show);
  std::memset(DayDat.Quinella, 0, sizeof DayDat.Quinella);
  std::memset(DayDat.Exacta, 0, sizeof DayDat.Exacta);
  std::memset(DayDat.Trifecta, 0, sizeof DayDat.Trifecta);
  // The daily double taken during the first race is paid after the second.
  if (DayDat.RacesCompleted != kSecondLegRace) {
    DayDat.TotalBets_DailyDouble = 0;
    std::memset(DayDat.DailyDouble, 0, sizeof DayDat.DailyDouble);
  }
}

void GetSpectatorPerceptionFactor(std::uint8_t* SpectatorPerception, std::uint8_t race) {
  if (race > 2) {
    return;
  }
  const Lineup& lineup = DayDat.TodaysLineup[race];
  for (int slot = 0; slot < 12 && lineup.slot[slot] != -1; ++slot) {
    HorseData horse{};
    std::int32_t record = lineup.slot[slot];
    GetHorseRecord(&horse, &record);
    const unsigned first_die = r250n(6);
    SpectatorPerception[slot] = perception_from(horse, whim_array[first_die + r250n(6)]);
  }
}

std::uint8_t perception_from(const HorseData& horse, int whim) {
  float f = form_points(horse) * 50.0F + static_cast<float>(whim);
  if (f < 10.0F) {
    f = 10.0F;
  } else if (f > 100.0F) {
    f = 100.0F;
  }
  return static_cast<std::uint8_t>(f);
}

void GetDailyDoubleInfo() {
  const Lineup& second = DayDat.TodaysLineup[1];
  std::uint8_t horses = 0;
  while (horses < 12 && second.slot[horses] != -1) {
    ++horses;
  }
  Race2HorsesThisRace = horses;
  GetSpectatorPerceptionFactor(reinterpret_cast<std::uint8_t*>(Race2SpectatorPerceptionFactor), 1);
}

void Crowd::plan_from_count() {
  // Whole bets per clock second: the division is in integers on purpose, as the crowd always
  // planned.
  const std::uint32_t per_second = DayDat.SpectatorBetsToMake / kBettingOpens;
  bets_multiplier_ = static_cast<float>(per_second);
}

// Each batch brings the count of bets up to the share of the plan that the clock has used.
void Crowd::place_batch() {
  if (bets_multiplier_ == 0.0F) {
    plan_from_count();  // the program started again while this race's betting was under way
  }
  const float due = static_cast<float>(kBettingOpens - DayDat.ToPostTime) * bets_multiplier_ -
                    static_cast<float>(DayDat.SpectatorBetsMade);
  const auto bets_now = due > 0.0F ? static_cast<std::uint32_t>(due) : 0U;
  for (std::uint32_t i = 0; i < bets_now; ++i) {
    MakeASpectatorBet();
    ++DayDat.SpectatorBetsMade;
  }
  TimeOfNextUpdate_ -= kBatchSeconds;
}

bool Crowd::update(char ShowUpdate) {
  bool odds_changed = false;
  if (OldShowUpdate_ == 0 && ShowUpdate == 1) {
    // Back on a screen with the odds column: a batch now brings it up to date.
    TimeOfNextUpdate_ = DayDat.ToPostTime + 1;
    OldShowUpdate_ = 1;
  }
  if (DayDat.ToPostTime >= kBettingOpens) {
    DayDat.SpectatorBetsToMake = (r250n(500) + 500) * HorsesThisRace;
    DayDat.SpectatorBetsMade = 0;
    plan_from_count();
    TimeOfNextUpdate_ = kBettingOpens - kBatchSeconds;
    odds_changed = ShowUpdate == 1;
  } else {
    while (DayDat.ToPostTime < TimeOfNextUpdate_) {
      place_batch();
      odds_changed = odds_changed || ShowUpdate == 1;
    }
  }
  OldShowUpdate_ = ShowUpdate;
  return odds_changed;
}

bool UpdateSpectatorBets(char ShowUpdate) {
  return crowd.update(ShowUpdate);
}

void MakeASpectatorBet() {
  // A damaged day file must not hang the crowd: a trifecta needs three different horses, each of
  // which the crowd can back. Nothing is drawn before this, so a sound race draws as it always did.
  if (HorsesThisRace < 3 || HorsesThisRace > 12 || DayDat.RacesCompleted > 2 ||
      backable(SpectatorPerceptionFactor, HorsesThisRace) < 3) {
    return;
  }
  std::uint8_t slot = 0;
  do {
    slot = static_cast<std::uint8_t>(r250n(HorsesThisRace));
  } while (!accepted(slot));

  const Pool pool = crowd_pool(DayDat.RacesCompleted);
  const auto amount = static_cast<std::uint8_t>(r250n(10) * 10 + 10);
  place_crowd_bet(pool, slot, amount);
}

}  // namespace game
