// The crowd: batch arithmetic on the clock, the restart catch-up, the pools it clears and the kinds
// of bet it chooses, and the perception drawn from a horse's history.
#include <gtest/gtest.h>

#include <cstring>

#include "common/r250.h"
#include "crowd/crowd.h"
#include "play_day_fixture.h"
#include "store/state.h"
#include "support/harness.h"

using namespace game;

namespace {

// A race of `horses` horses whose betting has just opened; the crowd bets without the odds column.
void open_betting(std::uint8_t race, std::uint8_t horses) {
  DayDat = {};
  DayDat.RacesCompleted = race;
  DayDat.ToPostTime = 240;
  HorsesThisRace = horses;
  Race2HorsesThisRace = 8;
  std::memset(SpectatorPerceptionFactor, 50, sizeof SpectatorPerceptionFactor);
  std::memset(Race2SpectatorPerceptionFactor, 50, sizeof Race2SpectatorPerceptionFactor);
  restart_crowd_schedule();
  UpdateSpectatorBets(0);
}

std::uint32_t per_second() {
  return DayDat.SpectatorBetsToMake / 240;
}

std::uint32_t total_pools() {
  return DayDat.TotalBets_Win + DayDat.TotalBets_Place + DayDat.TotalBets_Show +
         DayDat.TotalBets_Quinella + DayDat.TotalBets_Exacta + DayDat.TotalBets_Trifecta +
         DayDat.TotalBets_DailyDouble;
}

}  // namespace

TEST(Crowd, PlanGrowsWithTheFieldAndNoBetOpensTheRace) {
  for (std::uint8_t horses : {6, 12}) {
    open_betting(0, horses);
    EXPECT_GE(+DayDat.SpectatorBetsToMake, 500u * horses);
    EXPECT_LE(+DayDat.SpectatorBetsToMake, 999u * horses);
    EXPECT_EQ(+DayDat.SpectatorBetsMade, 0u);
    EXPECT_EQ(total_pools(), 0u);
  }
}

TEST(Crowd, BatchesFollowTheClockEveryThirtySeconds) {
  open_betting(0, 12);
  const std::uint32_t rate = per_second();
  struct Step {
    std::int32_t clock;
    std::uint32_t made;  // bets placed so far, in seconds of the plan
  };
  // A batch is placed when the clock passes below 210, 180, ...; each brings the count up to the
  // share of the clock elapsed at that moment.
  const Step steps[] = {{239, 0},  {211, 0},  {210, 0},  {209, 31}, {200, 31},
                        {180, 31}, {150, 90}, {149, 91}, {120, 91}, {100, 140},
                        {61, 179}, {59, 181}, {30, 181}, {1, 239}};
  for (const Step& step : steps) {
    DayDat.ToPostTime = step.clock;
    UpdateSpectatorBets(0);
    EXPECT_EQ(+DayDat.SpectatorBetsMade, step.made * rate) << "clock " << step.clock;
  }
  // Every bet is $10 to $100 and lands in one pool.
  EXPECT_GE(total_pools(), 10 * DayDat.SpectatorBetsMade);
  EXPECT_LE(total_pools(), 100 * DayDat.SpectatorBetsMade);
  EXPECT_LT(+DayDat.SpectatorBetsMade, +DayDat.SpectatorBetsToMake);
}

TEST(Crowd, RestartCatchesUpAtOnceThenWaitsForTheNextMark) {
  open_betting(1, 9);
  const std::uint32_t rate = per_second();
  DayDat.ToPostTime = 150;
  UpdateSpectatorBets(0);
  ASSERT_EQ(+DayDat.SpectatorBetsMade, 90 * rate);

  restart_crowd_schedule();  // the program starts again; the day file kept plan and count
  DayDat.ToPostTime = 100;
  UpdateSpectatorBets(0);
  EXPECT_EQ(+DayDat.SpectatorBetsMade, 140 * rate);
  DayDat.ToPostTime = 91;
  UpdateSpectatorBets(0);
  EXPECT_EQ(+DayDat.SpectatorBetsMade, 140 * rate);
  DayDat.ToPostTime = 89;
  UpdateSpectatorBets(0);
  EXPECT_EQ(+DayDat.SpectatorBetsMade, 151 * rate);
}

TEST(Crowd, BetsOnEveryKindTheRaceOffersAndNoOther) {
  r250_init(1996);
  for (std::uint8_t race = 0; race < 3; ++race) {
    open_betting(race, 10);
    for (int i = 0; i < 3000; ++i) {
      MakeASpectatorBet();
    }
    const std::uint32_t totals[7] = {DayDat.TotalBets_Win,        DayDat.TotalBets_Place,
                                     DayDat.TotalBets_Show,       DayDat.TotalBets_Quinella,
                                     DayDat.TotalBets_Exacta,     DayDat.TotalBets_Trifecta,
                                     DayDat.TotalBets_DailyDouble};
    for (int kind = 0; kind < 7; ++kind) {
      EXPECT_EQ(totals[kind] > 0, BetTypeFactor[race][kind] > 0)
          << "race " << int{race} << " kind " << kind;
    }
    for (int a = 0; a < 12; ++a) {
      EXPECT_EQ(+DayDat.Quinella[a][a], 0u);
      EXPECT_EQ(+DayDat.Exacta[a][a], 0u);
      for (int b = 0; b < 12; ++b) {
        EXPECT_EQ(+DayDat.Trifecta[a][a][b] + DayDat.Trifecta[a][b][a] + DayDat.Trifecta[b][a][a],
                  0u);
      }
    }
  }
}

TEST(Crowd, ClearingKeepsTheDailyDoubleOnlyForTheSecondRace) {
  for (std::uint8_t race = 0; race < 3; ++race) {
    std::memset(&DayDat, 0, sizeof DayDat);
    DayDat.RacesCompleted = race;
    DayDat.TotalBets_Win = DayDat.TotalBets_Trifecta = 70;
    DayDat.Win[3] = DayDat.Place[11] = DayDat.Show[0] = 20;
    DayDat.Quinella[1][2] = DayDat.Exacta[2][1] = DayDat.Trifecta[11][10][9] = 30;
    DayDat.TotalBets_DailyDouble = 40;
    DayDat.DailyDouble[4][7] = 40;
    DayDat.SpectatorBetsMade = 5;
    ClearBetMatrix();
    EXPECT_EQ(+DayDat.TotalBets_Win + DayDat.TotalBets_Trifecta, 0u);
    EXPECT_EQ(+DayDat.Win[3] + DayDat.Place[11] + DayDat.Show[0], 0u);
    EXPECT_EQ(+DayDat.Quinella[1][2] + DayDat.Exacta[2][1] + DayDat.Trifecta[11][10][9], 0u);
    const std::uint32_t kept = race == 1 ? 40 : 0;
    EXPECT_EQ(+DayDat.TotalBets_DailyDouble, kept) << "race " << int{race};
    EXPECT_EQ(+DayDat.DailyDouble[4][7], kept);
    EXPECT_EQ(+DayDat.SpectatorBetsMade, 5u);
  }
}

TEST(Crowd, PerceptionWeighsRecentFinishesAndStaysWithinTenToAHundred) {
  struct Case {
    std::uint8_t places[5];  // most recent first, 255 = entry not in use
    int whim;
    int perception;
  };
  const Case cases[] = {
      {{255}, 0, 10},  // never raced
      {{255}, 24, 24},
      {{255}, -12, 10},
      {{1, 255}, 0, 50},  // a win last time
      {{2, 255}, 0, 25},
      {{3, 1, 255}, 0, 41},       // 50 * (1/3 + 1/2)
      {{1, 1, 1, 1, 1}, 0, 100},  // four straight wins: 104 clamped; the fifth is not looked at
      {{12, 12, 12, 12}, -12, 10},
      {{0, 1, 255}, 0, 25},  // a place of 0 from a damaged file counts nothing
      {{0, 0, 0, 0}, 3, 10},
  };
  for (const Case& c : cases) {
    HorseData horse{};
    for (int k = 0; k < 5 && c.places[k] != 255; ++k) {
      horse.HorseHistory[k].RaceTime = 800000000 - k;
      horse.HorseHistory[k].FinishOrder = c.places[k];
    }
    EXPECT_EQ(perception_from(horse, c.whim), c.perception) << "first place " << int{c.places[0]};
  }
}

// The second race's field and perception come from its lineup and the horses' records on disk.
TEST(Crowd, DailyDoubleLooksAtTheSecondRacesHorses) {
  test::Harness h;
  play_day::set_up_day({8, 7, 6});
  HorseData champion = play_day::read_horse(13);  // race 2, slot 1
  for (int k = 0; k < 4; ++k) {
    champion.HorseHistory[k].RaceTime = 826000000 - k;
    champion.HorseHistory[k].FinishOrder = 1;
  }
  play_day::write_horse(13, champion);
  std::memset(Race2SpectatorPerceptionFactor, 0, sizeof Race2SpectatorPerceptionFactor);
  r250_init(7);
  EXPECT_EQ(h.run(GetDailyDoubleInfo), -1);
  EXPECT_EQ(Race2HorsesThisRace, 7);
  EXPECT_GE(Race2SpectatorPerceptionFactor[1],
            92);  // 104 less at most 12 of whim, then 100 at most
  EXPECT_LE(Race2SpectatorPerceptionFactor[1], 100);
  for (int slot : {0, 2, 3, 4, 5, 6}) {
    const int unraced = Race2SpectatorPerceptionFactor[slot];
    EXPECT_TRUE(unraced == 10 || unraced == 12 || unraced == 24 || unraced == 48) << unraced;
  }
  EXPECT_EQ(Race2SpectatorPerceptionFactor[7], 0) << "no eighth horse";
}

// A race whose horses the crowd cannot back at all (perceptions never worked out, as a harness that
// skips the race's opening leaves them) gets no crowd bets, and the choice of horse does not draw
// for ever; with two horses it could back, it cannot make a trifecta and bets nothing either. A
// daily double needs one second-race horse it can back.
TEST(Crowd, HorsesItCannotBackGetNoBetsAndNothingSpins) {
  struct Case {
    const char* name;
    int backable;  // of the 8 horses, the first ones have a perception of 50, the rest 0
    int race2_backable;
    bool bets;
  };
  const Case cases[] = {
      {"none", 0, 8, false},
      {"two", 2, 8, false},
      {"three", 3, 8, true},
      {"no second-race horse", 8, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open_betting(0, 8);
    std::memset(SpectatorPerceptionFactor, 0, sizeof SpectatorPerceptionFactor);
    std::memset(SpectatorPerceptionFactor, 50, static_cast<std::size_t>(c.backable));
    std::memset(Race2SpectatorPerceptionFactor, 0, sizeof Race2SpectatorPerceptionFactor);
    std::memset(Race2SpectatorPerceptionFactor, 50, static_cast<std::size_t>(c.race2_backable));
    r250_init(9);
    for (int k = 0; k < 500; ++k) {
      MakeASpectatorBet();
    }
    EXPECT_EQ(total_pools() > 0, c.bets);
    EXPECT_EQ(DayDat.TotalBets_DailyDouble > 0, c.race2_backable > 0 && c.bets);
    for (int slot = c.backable; slot < 8; ++slot) {
      EXPECT_EQ(DayDat.Win[slot], 0u) << "a horse it cannot back";
    }
  }
}
