// The crowd's bets. Each horse gets a perception from its last four finishes plus a whim; a plan of
// 500 to 999 bets per horse is made when betting opens and placed in batches each time the clock
// passes a multiple of 30 seconds, bringing the count up to the share of the plan the elapsed time
// calls for. The plan and the count live in the day file; the batch schedule lives only for the
// program run, so a restarted program catches up at its first update.
#include "crowd/crowd.h"

#include <cstring>

#include "common/r250.h"
#include "store/record_files.h"
#include "store/state.h"

namespace game {

namespace {

constexpr std::int32_t kBettingOpens = 240;
constexpr std::int32_t kBatchSeconds = 30;
constexpr int kHistoryLooked = 4;
// The whim added to a horse's perception, indexed by the sum of two dice counted from 0.
constexpr std::int8_t whim_array[11] = {48, 24, 12, 6, 3, 0, -1, -2, -4, -8, -12};

// The batch schedule of UpdateSpectatorBets, kept for the program run.
float bets_multiplier = 0.0F;                   // crowd bets per clock second for this race
std::int32_t TimeOfNextUpdate = kBettingOpens;  // clock value below which the next batch is placed
char OldShowUpdate = 1;                         // ShowUpdate of the previous call

enum Kind : std::uint8_t { kWin, kPlace, kShow, kQuinella, kExacta, kTrifecta, kDailyDouble };

bool accepted(std::uint8_t slot) {
  return r250n(101) < SpectatorPerceptionFactor[slot];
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

void SpectatorBetQuinella(std::uint8_t slot1, std::uint8_t bet) {
  const std::uint8_t slot2 = second_horse(slot1);
  DayDat.Quinella[slot1][slot2] += bet;
  DayDat.TotalBets_Quinella += bet;
}

void SpectatorBetExacta(std::uint8_t slot1, std::uint8_t bet) {
  const std::uint8_t slot2 = second_horse(slot1);
  DayDat.Exacta[slot1][slot2] += bet;
  DayDat.TotalBets_Exacta += bet;
}

void SpectatorBetTrifecta(std::uint8_t slot1, std::uint8_t bet) {
  const std::uint8_t slot2 = second_horse(slot1);
  std::uint8_t slot3 = 0;
  do {
    do {
      slot3 = static_cast<std::uint8_t>(r250n(HorsesThisRace));
    } while (slot3 == slot1 || slot3 == slot2);
  } while (!accepted(slot3));
  DayDat.Trifecta[slot1][slot2][slot3] += bet;
  DayDat.TotalBets_Trifecta += bet;
}

// The second leg is a horse of the day's second race, so it may carry slot1's number.
void SpectatorBetDailyDouble(std::uint8_t slot1, std::uint8_t bet) {
  if (Race2HorsesThisRace == 0) {
    return;
  }
  std::uint8_t slot2 = 0;
  do {
    slot2 = static_cast<std::uint8_t>(r250n(Race2HorsesThisRace));
  } while (!(static_cast<int>(r250n(101)) < Race2SpectatorPerceptionFactor[slot2]));
  DayDat.DailyDouble[slot1][slot2] += bet;
  DayDat.TotalBets_DailyDouble += bet;
}

void plan_from_count() {
  bets_multiplier = static_cast<float>(DayDat.SpectatorBetsToMake / kBettingOpens);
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

void restart_crowd_schedule() {
  bets_multiplier = 0.0F;
  TimeOfNextUpdate = kBettingOpens;
  OldShowUpdate = 1;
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
  if (DayDat.RacesCompleted != 1) {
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

bool UpdateSpectatorBets(char ShowUpdate) {
  bool odds_changed = false;
  if (OldShowUpdate == 0 && ShowUpdate == 1) {
    // Back on a screen with the odds column: a batch now brings it up to date.
    TimeOfNextUpdate = DayDat.ToPostTime + 1;
    OldShowUpdate = 1;
  }
  if (DayDat.ToPostTime >= kBettingOpens) {
    DayDat.SpectatorBetsToMake = (r250n(500) + 500) * HorsesThisRace;
    DayDat.SpectatorBetsMade = 0;
    plan_from_count();
    TimeOfNextUpdate = kBettingOpens - kBatchSeconds;
    odds_changed = ShowUpdate == 1;
  } else {
    while (DayDat.ToPostTime < TimeOfNextUpdate) {
      if (bets_multiplier == 0.0F) {
        plan_from_count();
      }
      const float due = static_cast<float>(kBettingOpens - DayDat.ToPostTime) * bets_multiplier -
                        static_cast<float>(DayDat.SpectatorBetsMade);
      const auto bets_now = due > 0.0F ? static_cast<std::uint32_t>(due) : 0U;
      for (std::uint32_t i = 0; i < bets_now; ++i) {
        MakeASpectatorBet();
        ++DayDat.SpectatorBetsMade;
      }
      TimeOfNextUpdate -= kBatchSeconds;
      odds_changed = odds_changed || ShowUpdate == 1;
    }
  }
  OldShowUpdate = ShowUpdate;
  return odds_changed;
}

void MakeASpectatorBet() {
  // A damaged day file must not hang the crowd: a trifecta needs three different horses.
  if (HorsesThisRace < 3 || HorsesThisRace > 12 || DayDat.RacesCompleted > 2) {
    return;
  }
  std::uint8_t slot = 0;
  do {
    slot = static_cast<std::uint8_t>(r250n(HorsesThisRace));
  } while (!accepted(slot));

  const std::uint8_t* weights = BetTypeFactor[DayDat.RacesCompleted];
  std::uint8_t kind = 0;
  do {
    kind = static_cast<std::uint8_t>(r250n(7));
  } while (!(weights[kind] > r250n(101)));

  const auto amount = static_cast<std::uint8_t>(r250n(10) * 10 + 10);
  switch (kind) {
    case kWin:
      DayDat.Win[slot] += amount;
      DayDat.TotalBets_Win += amount;
      break;
    case kPlace:
      DayDat.Place[slot] += amount;
      DayDat.TotalBets_Place += amount;
      break;
    case kShow:
      DayDat.Show[slot] += amount;
      DayDat.TotalBets_Show += amount;
      break;
    case kQuinella:
      SpectatorBetQuinella(slot, amount);
      break;
    case kExacta:
      SpectatorBetExacta(slot, amount);
      break;
    case kTrifecta:
      SpectatorBetTrifecta(slot, amount);
      break;
    default:
      SpectatorBetDailyDouble(slot, amount);
      break;
  }
}

}  // namespace game
