// The race: the starting gate, the move test's draws, the start factors, whole races of every
// distance run step by step, the finish rules and the check of a saved race; and on the track in
// the harness, the names, horses and finish line, and a race broken off by a dropped line that goes
// on from where it stood at the next login.
#include "race/race.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/r250.h"
#include "door.h"
#include "race/track_map.h"
#include "race_day_fixture.h"
#include "store/state.h"
#include "support/harness.h"

using namespace game;

// Packed record fields are compared by value (a unary +): the test macros bind references.
namespace {

// The race the tests drive, standing for the one the play loop owns for a session.
Race the_race;

// The starting gate of each distance.
void put_in_gate(std::uint8_t length) {
  DayDat.FinishCounter = 0;
  DayDat.Lengths = 0;
  for (int s = 0; s < 12; ++s) {
    int row = 16, column = 28 + s;
    std::int8_t order = 0;
    if (length == 3) {
      row = 20;
    } else if (length >= 4) {
      const int columns[4] = {13, 9, 5, 1};
      row = 12 + s;
      column = columns[length - 4];
      order = -1;
    }
    DayDat.CurrentCell[s] = {static_cast<std::int8_t>(row), static_cast<std::int8_t>(column)};
    DayDat.FinishOrder[s] = order;
    DayDat.FinishLengths[s] = 0;
    DayDat.RunStroke[s] = 0;
  }
}

// A race of n horses over the given distance, factors varied by slot, ready to run.
void set_up_race(std::uint8_t n, std::uint8_t length, std::uint8_t condition = 2) {
  std::memset(&DayDat, 0, sizeof DayDat);
  DayDat.TodaysLineup[0].RaceLength = length;
  DayDat.TodaysLineup[0].TrackCondition = condition;
  for (int s = 0; s < 12; ++s) {
    DayDat.TodaysLineup[0].slot[s] = s;
    DayDat.TodaysLineup[0].jockey[s] = static_cast<std::uint8_t>((s * 7) % 20);
    HorseData& h = Horse[s];
    h = {};
    h.Factor_Speed = 10 + 7 * s;
    h.Factor_Constitution = 90 - 6 * s;
    h.Factor_Endurance = 30 + 5 * s;
    h.Factor_Raining = h.Factor_Mud = h.Factor_Normal = h.Factor_Dry = 50;
  }
  HorsesThisRace = n;
  put_in_gate(length);
}

// Runs the race to its end, or gives up after max_steps steps. Returns the steps taken.
int run_race(std::uint8_t n, int max_steps = 5000) {
  the_race.reset_race_state(n);
  the_race.InitFinishLine(n);
  the_race.InitRaceFactors();
  int steps = 0;
  while (DayDat.FinishCounter < n && steps < max_steps) {
    the_race.DoesHorseMove(n);
    ++steps;
  }
  return steps;
}

// One line per race: the start factors by slot, the slots (1-based) in finishing order, the margins
// in finishing order, and the number of steps.
std::string replay_line(std::uint8_t n, int seed, std::uint8_t length) {
  set_up_race(n, length);
  r250_init(seed);
  std::string line;
  the_race.reset_race_state(n);
  the_race.InitRaceFactors();
  for (int s = 0; s < n; ++s) {
    line += std::to_string(the_race.race_factor(static_cast<std::uint8_t>(s))) + " ";
  }
  put_in_gate(length);
  for (int s = 0; s < 12; ++s) {
    Horse[s].Factor_Endurance = 30 + 5 * s;
  }
  r250_init(seed);
  const int steps = run_race(n);
  std::string order = "|", margins = "|";
  for (int place = 1; place <= n; ++place) {
    for (int s = 0; s < n; ++s) {
      if (DayDat.FinishOrder[s] == place) {
        order += " " + std::to_string(s + 1);
        margins += " " + std::to_string(DayDat.FinishLengths[s]);
      }
    }
  }
  return line + order + " " + margins + " | " + std::to_string(steps);
}

// What the move test promises whatever its draws: the stamina counter falls by two each time; a
// fresh horse keeps its speed and a tired one above 450 loses 4 to 8, unless a burst (to at most
// 1000) or a loss (to no less than 300) strikes, at most three and two times a race; and a horse
// moves about as often as its speed out of 1020. The exact draws are pinned by the race catalogue.
TEST(Race, BeatFactorsKeepsItsLimits) {
  set_up_race(12, 2);
  the_race.reset_race_state(12);  // no bursts or losses yet
  r250_init(1996);
  int moves = 0;
  constexpr int kTests = 6000;
  for (int k = 0; k < kTests; ++k) {
    const std::int16_t factor = static_cast<std::int16_t>(k % 2 == 0 ? 510 : 300 + (k * 37) % 700);
    const std::int32_t endurance = k % 3 == 0 ? -4 : 6;
    const std::uint8_t bursts = the_race.sudden_bursts(), losses = the_race.sudden_losses();
    the_race.set_race_factor(3, factor);
    Horse[3].Factor_Endurance = endurance;
    const char moved = the_race.BeatFactors(3);
    ASSERT_TRUE(moved == 0 || moved == 1);
    if (k % 2 == 0) {
      moves += moved;
    }
    ASSERT_EQ(+Horse[3].Factor_Endurance, endurance - 2) << "test " << k;
    const std::int16_t after = the_race.race_factor(3);
    const bool burst = the_race.sudden_bursts() > bursts, loss = the_race.sudden_losses() > losses;
    if (burst && loss) {
      ASSERT_GE(after, 300) << "test " << k;
      ASSERT_LE(after, 1000) << "test " << k;
    } else if (burst) {
      ASSERT_LE(after, 1000) << "test " << k;
      ASSERT_GE(after, std::min(1000, factor - 8 + 200)) << "test " << k;
    } else if (loss) {
      ASSERT_GE(after, 300) << "test " << k;
      ASSERT_LE(after, std::max(300, factor - 200)) << "test " << k;
    } else if (endurance < 0 && factor > 450) {
      ASSERT_GE(after, factor - 8) << "test " << k;
      ASSERT_LE(after, factor - 4) << "test " << k;
    } else {
      ASSERT_EQ(after, factor) << "test " << k;
    }
  }
  EXPECT_EQ(the_race.sudden_bursts(), 3) << "at most three bursts a race";
  EXPECT_EQ(the_race.sudden_losses(), 2) << "at most two losses a race";
  // At speed 510 (or a little less when tired) the horse passes about half its tests.
  EXPECT_NEAR(moves / (kTests / 2.0), 0.495, 0.03);
}

TEST(Race, InitRaceFactorsFromSpeedConditionJockeyAndLuck) {
  constexpr std::int16_t kLuck[11] = {100, 30, 15, 8, 3, 0, -1, -2, -4, -8, -16};
  struct Case {
    std::uint8_t condition;
    int expected_condition_factor;
  };
  const Case cases[] = {{0, 11}, {1, 22}, {2, 33}, {3, 44}, {9, 0}};
  for (const Case& c : cases) {
    set_up_race(6, 0, c.condition);
    for (int s = 0; s < 6; ++s) {
      Horse[s].Factor_Raining = 11;
      Horse[s].Factor_Mud = 22;
      Horse[s].Factor_Normal = 33;
      Horse[s].Factor_Dry = 44;
    }
    DayDat.TodaysLineup[0].jockey[5] = 200;  // a damaged jockey number rides with no ability
    r250_init(77);
    std::vector<int> expected;
    for (int s = 0; s < 6; ++s) {
      const int jockey = s == 5 ? 0 : JockeyAbility[DayDat.TodaysLineup[0].jockey[s]];
      int factor = Horse[s].Factor_Speed + c.expected_condition_factor + jockey + 700;
      if (static_cast<int>(r250n(320)) > Horse[s].Factor_Constitution + 200) {
        factor = factor * 4 / 3;
      }
      const unsigned die = r250n(6);
      factor += kLuck[die + r250n(6)];
      expected.push_back(factor > 1000 ? 1000 : factor);
    }
    r250_init(77);
    the_race.InitRaceFactors();
    for (int s = 0; s < 6; ++s) {
      EXPECT_EQ(the_race.race_factor(static_cast<std::uint8_t>(s)), expected[s])
          << "condition " << int(c.condition) << " slot " << s;
      EXPECT_EQ(+Horse[s].Factor_Endurance, 30 + 5 * s + 20);
    }
  }
}

// Every distance, small and full fields, many seeds: every horse finishes once, in places 1..n, the
// winner's margin is 0, long races count one lap at column 15 first, and finishes happen on the
// distance's finish column.
TEST(Race, WholeRacesOfEveryDistanceEnd) {
  test::Harness harness;  // the finish line is drawn on the harness screen
  for (std::uint8_t length = 0; length < 8; ++length) {
    const int finish_column = length == 0 ? 7 : length == 1 ? 11 : 15;
    for (std::uint8_t n : {6, 12}) {
      for (int seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(testing::Message()
                     << "length " << int(length) << " horses " << int(n) << " seed " << seed);
        set_up_race(n, length);
        r250_init(seed * 1000 + length);
        the_race.reset_race_state(n);
        the_race.InitFinishLine(n);
        ASSERT_EQ(the_race.finish_line_column(), finish_column);
        the_race.InitRaceFactors();
        int laps_counted = 0;
        int steps = 0;
        while (DayDat.FinishCounter < n && steps < 5000) {
          std::int8_t before[12];
          std::memcpy(before, DayDat.FinishOrder, sizeof before);
          the_race.DoesHorseMove(n);
          ++steps;
          for (int s = 0; s < n; ++s) {
            if (before[s] == DayDat.FinishOrder[s]) {
              continue;
            }
            const screen_cell cell = DayDat.CurrentCell[s];
            ASSERT_GT(cell.row, 11);
            if (before[s] == -1) {
              ASSERT_EQ(DayDat.FinishOrder[s], 0);
              ASSERT_EQ(cell.column, 15);
              ++laps_counted;
            } else {
              ASSERT_EQ(before[s], 0) << "a horse finished twice";
              ASSERT_EQ(cell.column, finish_column);
            }
          }
        }
        ASSERT_EQ(DayDat.FinishCounter, n) << "the race did not end";
        EXPECT_EQ(laps_counted, length >= 4 ? n : 0);
        bool place_seen[13] = {};
        for (int s = 0; s < n; ++s) {
          const int place = DayDat.FinishOrder[s];
          ASSERT_TRUE(place >= 1 && place <= n && !place_seen[place]);
          place_seen[place] = true;
          if (place == 1) {
            EXPECT_EQ(DayDat.FinishLengths[s], 0);
          }
        }
      }
    }
  }
}

TEST(Race, MarginsHalveAtEachFinish) {
  struct Case {
    std::uint8_t lengths_before;
    std::uint8_t margin;
  };
  // The counter as each horse crosses, and the margin recorded (the counter halved, then kept).
  const Case cases[] = {{0, 0}, {0, 0}, {9, 4}, {4, 2}, {7, 3}};
  std::memset(&DayDat, 0, sizeof DayDat);
  for (std::uint8_t s = 0; s < 5; ++s) {
    DayDat.Lengths = cases[s].lengths_before;
    CrossedFinishLine(s);
    EXPECT_EQ(DayDat.FinishOrder[s], s + 1);
    EXPECT_EQ(DayDat.FinishLengths[s], cases[s].margin) << "finisher " << s + 1;
    EXPECT_EQ(DayDat.Lengths, cases[s].margin);
  }
  EXPECT_EQ(DayDat.FinishCounter, 5);
}

// Stepping into columns 7, 11 and 15 of the bottom stretch, by distance: who finishes, who counts a
// lap.
TEST(Race, FinishColumnsByDistance) {
  test::Harness harness;  // the finish line is drawn on the harness screen
  struct Case {
    std::uint8_t length;
    std::int8_t order_before;
    std::int8_t column;
    std::int8_t order_after;
  };
  const Case cases[] = {
      {0, 0, 15, 0},  {0, 0, 11, 0}, {0, 0, 7, 1},  // 5 1/2 furlongs finish at column 7
      {1, 0, 15, 0},  {1, 0, 11, 1}, {1, 0, 7, 0},  // 6 furlongs at column 11
      {2, 0, 15, 1},  {3, 0, 11, 0},                // the rest at column 15
      {5, -1, 15, 0}, {5, 0, 15, 1}, {7, -1, 11, -1},
      {2, 3, 15, 3},  // a horse that has finished never finishes again
  };
  for (const Case& c : cases) {
    set_up_race(6, c.length);
    the_race.reset_race_state(6);
    the_race.InitFinishLine(6);
    DayDat.FinishOrder[0] = c.order_before;
    DayDat.FinishCounter = c.order_before > 0 ? 3 : 0;
    std::uint8_t cur_row = 14, cur_col = static_cast<std::uint8_t>(c.column - 1);
    std::uint8_t des_row = 14, des_col = static_cast<std::uint8_t>(c.column);
    DayDat.CurrentCell[0] = {14, static_cast<std::int8_t>(cur_col)};
    the_race.MoveHorse(0, 6, &cur_row, &cur_col, &des_row, &des_col);
    EXPECT_EQ(DayDat.FinishOrder[0], c.order_after)
        << "length " << int(c.length) << " column " << int(c.column);
    EXPECT_EQ(DayDat.CurrentCell[0].column, c.column);
    EXPECT_FALSE(the_race.cell_taken(14, cur_col)) << "the cell left is freed";
  }
}

// A horse whose three candidates are all taken stays where it is.
TEST(Race, ABoxedInHorseStaysPut) {
  set_up_race(6, 0);
  std::memset(&DayDat.CurrentCell, 0, sizeof DayDat.CurrentCell);
  DayDat.CurrentCell[0] = {14, 10};
  int next = 1;
  for (const screen_cell& c : desired_cell[14][10]) {
    DayDat.CurrentCell[next++] = c;
  }
  the_race.reset_race_state(4);
  std::uint8_t cur_row = 0, cur_col = 0, des_row = 0, des_col = 0;
  EXPECT_EQ(the_race.CanHorseMove(0, &cur_row, &cur_col, &des_row, &des_col), 0);
  EXPECT_EQ(cur_row, 14);
  EXPECT_EQ(cur_col, 10);
  DayDat.CurrentCell[2] = {0, 0};  // the second choice comes free
  the_race.reset_race_state(4);
  EXPECT_EQ(the_race.CanHorseMove(0, &cur_row, &cur_col, &des_row, &des_col), 1);
  EXPECT_EQ(des_row, desired_cell[14][10][1].row);
  EXPECT_EQ(des_col, desired_cell[14][10][1].column);
}

TEST(Race, FinishedHorsesSlowDownToAFloor) {
  set_up_race(6, 0);
  DayDat.FinishOrder[0] = 1;
  the_race.set_race_factor(0, 200);
  the_race.set_race_factor(1, 200);
  the_race.CheckRunningStatus(0);
  the_race.CheckRunningStatus(1);
  EXPECT_EQ(the_race.race_factor(0), 170);
  EXPECT_EQ(the_race.race_factor(1), 200) << "a running horse keeps its speed";
  the_race.set_race_factor(0, 150);
  the_race.CheckRunningStatus(0);
  EXPECT_EQ(the_race.race_factor(0), 150);
}

TEST(Race, SavedRaceIsCheckedBeforeItContinues) {
  struct Case {
    const char* what;
    void (*damage)();
    bool sound;
  };
  const Case cases[] = {
      {"at the gate", [] {}, true},
      {"two finished in order",
       [] {
         DayDat.FinishOrder[2] = 1;
         DayDat.FinishOrder[4] = 2;
         DayDat.FinishCounter = 2;
       },
       true},
      {"a place nobody counted", [] { DayDat.FinishOrder[2] = 1; }, false},
      {"a place held twice",
       [] {
         DayDat.FinishOrder[2] = 1;
         DayDat.FinishOrder[3] = 1;
         DayDat.FinishCounter = 2;
       },
       false},
      {"a horse in the infield",
       [] {
         DayDat.CurrentCell[1] = {8, 15};
       },
       false},
      {"a horse off the grid",
       [] {
         DayDat.CurrentCell[1] = {40, 90};
       },
       false},
      {"two horses on one cell", [] { DayDat.CurrentCell[1] = DayDat.CurrentCell[0]; }, false},
      {"a lap count below -1", [] { DayDat.FinishOrder[0] = -3; }, false},
  };
  for (const Case& c : cases) {
    set_up_race(6, 5);
    c.damage();
    EXPECT_EQ(race_state_is_sound(6), c.sound) << c.what;
  }
}

// A seed decides the whole race: start factors, finishing order, margins and length in steps. The
// summary below was recorded from this code; a change to the order of the random draws, to the move
// rules or to the track table shows up here.
TEST(Race, SeededRacesReplayTheRecordedSummary) {
  test::Harness harness;  // the finish line is drawn on the harness screen
  struct Case {
    std::uint8_t horses;
    int seed;
    std::uint8_t length;
    const char* summary;
  };
  const Case cases[] = {
      {12, 1996, 0,
       "779 852 849 1000 886 848 1000 904 909 846 852 947 | 7 12 8 4 11 10 5 9 6 3 1 2 | 0 1 1 1 1 "
       "1 1 1 1 2 1 0 | 60"},
      {12, 2, 1,
       "795 845 852 896 874 839 1000 919 897 848 850 1000 | 7 8 11 5 12 6 2 3 4 10 9 1 | 0 1 2 1 1 "
       "2 2 1 1 1 2 2 | 70"},
      {12, 3, 2,
       "780 840 848 1000 893 836 932 1000 900 856 867 935 | 8 11 4 12 9 7 1 5 10 3 6 2 | 0 1 1 1 1 "
       "2 2 1 0 2 1 2 | 72"},
      {12, 4, 3,
       "776 845 879 796 878 843 824 892 1000 848 848 935 | 12 9 10 11 5 3 6 1 8 7 2 4 | 0 0 0 1 1 "
       "2 3 3 2 3 2 2 | 85"},
      {12, 5, 4,
       "783 840 852 811 877 836 832 989 893 856 882 1000 | 12 8 10 9 7 11 2 3 6 4 5 1 | 0 3 2 1 1 "
       "2 1 1 3 1 0 3 | 83"},
      {12, 6, 5,
       "772 845 848 796 893 855 832 885 931 1000 1000 928 | 11 9 12 10 7 6 3 8 2 5 1 4 | 0 0 1 0 1 "
       "2 2 1 1 1 1 7 | 100"},
      {12, 7, 6,
       "783 1000 848 1000 876 1000 830 1000 1000 848 855 935 | 9 6 12 11 2 8 4 7 10 5 1 3 | 0 1 3 "
       "2 1 1 2 2 1 1 2 1 | 89"},
      {12, 8, 7,
       "780 821 841 1000 878 838 831 1000 909 863 1000 931 | 8 11 4 12 10 5 9 6 1 2 3 7 | 0 1 3 1 "
       "2 1 2 2 2 4 3 5 | 111"},
      {6, 9, 0, "779 833 841 795 881 840 | 5 1 3 2 4 6 | 0 2 3 4 3 2 | 60"},
      {6, 10, 7, "780 837 849 804 878 840 | 6 4 2 3 1 5 | 0 2 5 3 2 1 | 91"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(replay_line(c.horses, c.seed, c.length), c.summary)
        << "horses " << int(c.horses) << " seed " << c.seed << " length " << int(c.length);
  }
}

TEST(Race, GateDependsOnTheDistance) {
  struct Case {
    std::uint8_t length;
    int row0, col0, drow, dcol;
    std::int8_t order;
  };
  const Case cases[] = {
      {0, 16, 28, 0, 1, 0}, {2, 16, 28, 0, 1, 0}, {3, 20, 28, 0, 1, 0}, {4, 12, 13, 1, 0, -1},
      {5, 12, 9, 1, 0, -1}, {6, 12, 5, 1, 0, -1}, {7, 12, 1, 1, 0, -1},
  };
  for (const Case& c : cases) {
    DayDat = {};
    DayDat.RacesCompleted = 1;
    DayDat.TodaysLineup[1].RaceLength = c.length;
    DayDat.FinishCounter = 5;
    DayDat.Lengths = 9;
    std::memset(DayDat.RunStroke, 1, sizeof DayDat.RunStroke);
    std::memset(DayDat.FinishOrder, 3, sizeof DayDat.FinishOrder);
    SetHorsesInGate();
    EXPECT_EQ(+DayDat.FinishCounter, 0);
    EXPECT_EQ(+DayDat.Lengths, 0);
    for (int s = 0; s < 12; ++s) {
      EXPECT_EQ(+DayDat.CurrentCell[s].row, c.row0 + c.drow * s) << int{c.length};
      EXPECT_EQ(+DayDat.CurrentCell[s].column, c.col0 + c.dcol * s) << int{c.length};
      EXPECT_EQ(+DayDat.FinishOrder[s], c.order);
      EXPECT_EQ(+DayDat.RunStroke[s], 0);
    }
  }
}

TEST(Race, TrackNamesHorsesAndFinishLine) {
  Race race;  // a fresh race, as a session starts with
  test::Harness h;
  h.set_calendar_time(race_day::kRaceDay + 3600);
  race_day::write_stable();
  race_day::post_time(12, 5);
  h.run([&] {
    r250_init(42);
    race.RaceLoop(12);
  });
  EXPECT_EQ(DayDat.FinishCounter, 12);
  EXPECT_EQ(+DayDat.RaceTime, race_day::kRaceDay + 3600);
  // The infield: blue edges round a black inside, names in the horses' colours.
  EXPECT_EQ(h.attr_at(5, 13), 0x17);
  EXPECT_EQ(h.attr_at(5, 52), 0x17);
  EXPECT_EQ(h.attr_at(7, 9), 0x17);
  EXPECT_EQ(h.attr_at(7, 56), 0x17);
  EXPECT_EQ(h.attr_at(8, 50), 0x0F);
  EXPECT_EQ(h.attr_at(12, 13), 0x17);
  EXPECT_EQ(h.text_at(6, 15, 17), " 1)-Runner 12    ");
  EXPECT_EQ(h.attr_at(6, 15), 12);
  EXPECT_EQ(h.text_at(11, 33, 17), "12)-Runner 23    ");
  EXPECT_EQ(h.attr_at(11, 33), 11);
  // Every horse is drawn on its last cell in its colour; elsewhere the finish line is white.
  constexpr std::uint8_t kColour[12] = {12, 13, 2, 3, 14, 15, 6, 7, 8, 9, 10, 11};
  bool horse_on_line[24] = {};
  for (int s = 0; s < 12; ++s) {
    const screen_cell cell = DayDat.CurrentCell[s];
    EXPECT_EQ(h.attr_at(cell.row + 1, 2 * cell.column + 1), kColour[s]) << "slot " << s;
    if (cell.column == 15 && cell.row > 11) {
      horse_on_line[cell.row] = true;
    }
  }
  for (int row = 12; row < 24; ++row) {
    if (!horse_on_line[row]) {
      EXPECT_EQ(h.text_at(row + 1, 31, 1), std::string(1, "FINISH LINE "[row - 12])) << row;
      EXPECT_EQ(h.attr_at(row + 1, 31), 15) << row;
    }
  }
}

// Before a long race's horses have counted their lap the finish line is dark grey.
TEST(Race, FinishLineIsGreyWhileALapIsToRun) {
  Race race;  // a fresh race, as a session starts with
  test::Harness h;
  race_day::write_stable();
  race_day::post_time(6, 7);
  h.run([&] {
    DrawTheTrack();
    race.InitFinishLine(6);
  });
  EXPECT_EQ(h.text_at(13, 31, 1), "F");
  EXPECT_EQ(h.attr_at(13, 31), 8);
  EXPECT_EQ(h.text_at(23, 31, 1), "E");
}

// The line drops in the middle of a race; at the next login the race goes on from where it stood,
// with its start time kept, and ends.
TEST(Race, ARaceBrokenOffContinuesWhereItStood) {
  Race race;  // a fresh race, as a session starts with
  test::Harness h;
  h.set_calendar_time(race_day::kRaceDay + 3600);
  race_day::write_stable();
  race_day::post_time(12, 3);
  h.hang_up_at(h.now_ms() + 12000);
  h.run([&] {
    r250_init(7);
    race.RaceLoop(12);
  });
  const std::int32_t started = DayDat.RaceTime;
  ASSERT_EQ(started, race_day::kRaceDay + 3600);
  ASSERT_LT(DayDat.FinishCounter, 12) << "the race was broken off before its end";
  bool moved = false;
  for (int s = 0; s < 12; ++s) {
    moved = moved || DayDat.CurrentCell[s].row != 20 || DayDat.CurrentCell[s].column != 28 + s;
  }
  ASSERT_TRUE(moved);

  DayDat = {};  // what the next login finds is what the day file holds
  h.new_session();
  h.set_calendar_time(race_day::kRaceDay + 7200);
  std::FILE* file = std::fopen(DayDatPath, "rb");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(std::fread(&DayDat, sizeof DayDat, 1, file), 1u);
  std::fclose(file);
  ASSERT_EQ(+DayDat.RaceTime, started);
  const screen_cell where = DayDat.CurrentCell[0];
  h.run([&] { race.RaceLoop(12); });
  EXPECT_EQ(+DayDat.RaceTime, started) << "a resumed race keeps its start time";
  EXPECT_EQ(DayDat.FinishCounter, 12);
  EXPECT_TRUE(where.row != 20 || where.column != 28) << "it went on from the saved cells";
}

}  // namespace
