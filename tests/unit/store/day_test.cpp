// The player's day: the week and day checks at login, the race card's rules, the day file (written
// whole, never left half-written by a killed process) and the refusal to race with too few horses.
#include "store/day.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "common/file_time.h"
#include "common/r250.h"
#include "crowd/crowd.h"
#include "data_files.h"
#include "door.h"
#include "screen/race_screen.h"
#include "session/title_screens.h"
#include "store/player_file.h"
#include "store/record_files.h"
#include "store/state.h"
#include "support/harness.h"

using namespace game;

namespace {

// The stable, and a help file without the new-week topic, so that the week check waits for no key.
void write_stable(int horses) {
  if (!std::filesystem::exists("online.hlp")) {
    std::FILE* help = std::fopen("online.hlp", "wb");
    std::fputs("~SOMETHING ELSE\r\nText.\r\n", help);
    std::fclose(help);
  }
  std::FILE* out = std::fopen("horse.dat", "wb");
  for (int k = 0; k < horses; ++k) {
    HorseData horse{};
    std::snprintf(horse.Name, sizeof horse.Name, "Horse %d", k);
    std::fwrite(&horse, sizeof horse, 1, out);
  }
  std::fclose(out);
}

std::int64_t local_time(int year, int month, int day, int hour, int minute) {
  door::LocalTime t;
  t.year = year;
  t.month = month;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  return door::from_local(t);
}

// Runs the login's week and day checks for the caller in a fresh session state.
int log_in(test::Harness& h) {
  reset_day_state();
  DayDat = DayData{};
  std::snprintf(od_control.user_name, sizeof od_control.user_name, "Day Tester");
  return h.run([] {
    ProcessPlayerDat();
    check_week_and_day();
  });
}

std::uintmax_t day_file_size() {
  std::error_code error;
  const auto size = std::filesystem::file_size("temp/1.dat", error);
  return error ? 0 : size;
}

// Checks every rule of a drawn card against a stable of horse_count horses.
void expect_valid_card(const DayData& day, int horse_count) {
  std::set<std::int32_t> horses_today;
  for (const Lineup& race : day.TodaysLineup) {
    EXPECT_LT(race.RaceLength, 8);
    EXPECT_LT(race.TrackCondition, 4);
    int runners = 0;
    while (runners < 12 && race.slot[runners] != -1) {
      ++runners;
    }
    EXPECT_GE(runners, 6);
    EXPECT_LE(runners, 12);
    std::set<int> jockeys;
    for (int s = 0; s < runners; ++s) {
      const std::int32_t horse = race.slot[s];  // a copy: the packed field is not aligned
      EXPECT_GE(horse, 0);
      EXPECT_LT(horse, horse_count);
      EXPECT_TRUE(horses_today.insert(horse).second) << "a horse runs twice in a day";
      EXPECT_LT(race.jockey[s], 20);
      EXPECT_TRUE(jockeys.insert(race.jockey[s]).second) << "a jockey rides twice in a race";
    }
  }
}

// Writes value over the 4 bytes at offset of the day file.
void damage_day_file(long offset, std::int32_t value) {
  std::FILE* file = std::fopen("temp/1.dat", "rb+");
  std::fseek(file, offset, SEEK_SET);
  std::fwrite(&value, sizeof value, 1, file);
  std::fclose(file);
}

constexpr long kSlotOffset = 20;  // TodaysLineup[0].slot[0]
constexpr long kLineupSize = sizeof(Lineup);

}  // namespace

TEST(Day, FirstLoginDrawsAValidCardAndSavesIt) {
  test::Harness h;
  write_stable(48);
  EXPECT_EQ(log_in(h), -1);
  EXPECT_EQ(PDat.CashOnHand, 1000.0);
  EXPECT_EQ(DayDat.RacesCompleted, 0);
  EXPECT_EQ(DayDat.AvailableCredit, 200);
  EXPECT_EQ(DayDat.ToPostTime, -1);
  expect_valid_card(DayDat, 48);
  EXPECT_EQ(day_file_size(), 9082u);
  EXPECT_EQ(std::string(DayDatPath), (h.dir() / "temp" / "1.dat").string());
  EXPECT_EQ(std::string(TicketPath), (h.dir() / "temp" / "1.bet").string());
  EXPECT_EQ(calendar_from_file(PDat.LastTimePlayed), h.calendar_time());
}

TEST(Day, EveryDrawnCardKeepsTheRules) {
  test::Harness h;
  for (const int horses : {36, 37, 48, 200}) {
    write_stable(horses);
    for (int seed = 0; seed < 40; ++seed) {
      r250_init(seed);
      DayDat = DayData{};
      h.run(GetTodaysLineup);
      expect_valid_card(DayDat, horses);
    }
  }
}

// Each race draws 6 to 12 horses, every size about as often as any other, and the card read back
// from the day file gives the lineup readers the same field.
TEST(Day, FieldSizesAreSixToTwelveEachAboutOneTimeInSeven) {
  test::Harness h;
  write_stable(48);
  int fields[13] = {};
  constexpr int kDays = 2000;
  h.run([&] {
    for (int seed = 0; seed < kDays; ++seed) {
      r250_init(seed);
      DayDat = DayData{};
      GetTodaysLineup();
      for (const Lineup& race : DayDat.TodaysLineup) {
        int runners = 0;
        while (runners < 12 && race.slot[runners] != -1) {
          ++runners;
        }
        ++fields[runners];
      }
    }
  });
  for (int runners = 0; runners <= 12; ++runners) {
    const double share = fields[runners] / (3.0 * kDays);
    if (runners < 6) {
      EXPECT_EQ(fields[runners], 0) << runners << " horses";
    } else {
      EXPECT_NEAR(share, 1 / 7.0, 0.02) << runners << " horses";
    }
  }
}

TEST(Day, SavedCardGivesTheSameFieldsWhenLoaded) {
  test::Harness h;
  write_stable(48);
  log_in(h);
  for (int seed = 0; seed < 20; ++seed) {
    r250_init(seed);
    h.run([] {
      GetTodaysLineup();
      SaveDayDat();
    });
    const DayData drawn = DayDat;
    DayDat = DayData{};
    ASSERT_EQ(h.run([] { LoadDayDat(); }), -1);
    for (std::uint8_t race = 0; race < 3; ++race) {
      int runners = 0;
      while (runners < 12 && drawn.TodaysLineup[race].slot[runners] != -1) {
        ++runners;
      }
      std::uint8_t listed = 0;
      h.run([&] { listed = DisplayLineup(race, 5, 2, 50); });
      EXPECT_EQ(listed, runners) << "seed " << seed << " race " << int{race};
    }
    EXPECT_EQ(std::memcmp(&DayDat.TodaysLineup, &drawn.TodaysLineup, sizeof drawn.TodaysLineup), 0);
  }
}

TEST(Day, TrackConditionsFollowThePreviousRace) {
  r250_init(77);
  struct Case {
    std::int8_t previous;
    double expected[4];  // chances of Raining, Muddy, Normal, Dry
  };
  const Case cases[] = {
      {-1, {1 / 6.0, 1 / 6.0, 1 / 2.0, 1 / 6.0}},
      {0, {2 / 3.0, 1 / 3.0, 0, 0}},
      {1, {1 / 8.0, 3 / 4.0, 1 / 8.0, 0}},
      {2, {1 / 10.0, 0, 4 / 5.0, 1 / 10.0}},
      {3, {0, 0, 1 / 4.0, 3 / 4.0}},
      {9, {0, 0, 1, 0}},
  };
  constexpr int kDraws = 24000;
  for (const Case& c : cases) {
    int counts[4] = {};
    for (int k = 0; k < kDraws; ++k) {
      const std::uint8_t condition = GetTrackCondition(c.previous);
      ASSERT_LT(condition, 4);
      ++counts[condition];
    }
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(counts[k] / static_cast<double>(kDraws), c.expected[k], 0.02)
          << "previous " << int{c.previous} << " condition " << k;
    }
  }
}

TEST(Day, SameDayResumesAndANewDayRedraws) {
  test::Harness h;
  write_stable(48);
  log_in(h);
  DayDat.RacesCompleted = 2;
  DayDat.ToPostTime = 123;
  PDat.CashOnHand = 640.0;
  h.run([] {
    SaveDayDat();
    SavePlayerRecord(&PDat, &record_number);
  });
  const DayData saved = DayDat;

  h.set_calendar_time(h.calendar_time() + 3600);
  log_in(h);
  EXPECT_EQ(std::memcmp(&DayDat, &saved, sizeof saved), 0)
      << "a login later the same day redraws nothing";
  EXPECT_EQ(PDat.CashOnHand, 640.0);

  // Just after midnight (the harness starts on a Wednesday): a new card, the cash kept.
  const auto today = door::to_local(h.calendar_time());
  h.set_calendar_time(local_time(today.year, today.month, today.day + 1, 0, 1));
  log_in(h);
  EXPECT_EQ(DayDat.RacesCompleted, 0);
  EXPECT_EQ(DayDat.ToPostTime, -1);
  EXPECT_EQ(PDat.CashOnHand, 640.0);
  expect_valid_card(DayDat, 48);
}

TEST(Day, SundayStartsANewWeek) {
  test::Harness h;
  write_stable(48);
  const auto now = door::to_local(h.calendar_time());
  const int days_to_saturday = 6 - now.weekday;
  h.set_calendar_time(local_time(now.year, now.month, now.day + days_to_saturday, 23, 50));
  log_in(h);
  PDat.CashOnHand = 5.0;
  PDat.TotalDebt = 200.0;
  h.run([] { SavePlayerRecord(&PDat, &record_number); });
  h.set_calendar_time(local_time(now.year, now.month, now.day + days_to_saturday + 1, 0, 5));
  EXPECT_EQ(door::to_local(h.calendar_time()).weekday, 0);
  log_in(h);
  EXPECT_EQ(PDat.CashOnHand, 1000.0);
  EXPECT_EQ(PDat.TotalDebt, 0.0);
  EXPECT_EQ(DayDat.RacesCompleted, 0);
}

TEST(Day, NewWeekShowsItsHelpOverTheScreen) {
  test::Harness h;
  std::FILE* help = std::fopen("online.hlp", "wb");
  std::fputs("~NEW WEEK\r\nA new week has begun!\r\n", help);
  std::fclose(help);
  write_stable(48);
  h.type_when("A new week has begun!", "x");
  log_in(h);
  EXPECT_TRUE(h.wire().find("A new week has begun!") != std::string::npos);
}

TEST(Day, TooFewHorsesEndsWithCodeOneAndKeepsTheLastPlayedTime) {
  test::Harness h;
  write_stable(35);
  std::snprintf(od_control.user_name, sizeof od_control.user_name, "Day Tester");
  h.run([] { ProcessPlayerDat(); });
  const std::int32_t before = PDat.LastTimePlayed;
  h.type_when("Please notify the System Operator.", "x");
  reset_day_state();
  EXPECT_EQ(h.run([] { check_week_and_day(); }), 1);
  // The lines end with a bare line feed, so the second starts where the first ended and both wrap.
  EXPECT_TRUE(h.screen_shows("You need at least 36 horses in th")) << h.screen_dump();
  EXPECT_TRUE(h.screen_shows("e Horse File to begin racing.")) << h.screen_dump();
  EXPECT_TRUE(h.screen_shows("Please notify the System Operator.  Press any key t"))
      << h.screen_dump();
  EXPECT_EQ(PDat.LastTimePlayed, before);
  EXPECT_FALSE(day_is_established());
  EXPECT_EQ(day_file_size(), 0u) << "no day file with a card that was never drawn";
}

// A day file cut short keeps the races it says were run (the rest of the day is set up again); a
// missing one starts a new day.
TEST(Day, ShortDayFileResumesItsDayAndAMissingOneStartsANewDay) {
  test::Harness h;
  write_stable(48);
  log_in(h);
  DayDat.RacesCompleted = 1;
  h.run([] { SaveDayDat(); });
  std::filesystem::resize_file("temp/1.dat", 9000);
  log_in(h);
  EXPECT_EQ(DayDat.RacesCompleted, 1);
  EXPECT_EQ(DayDat.ToPostTime, -1);
  expect_valid_card(DayDat, 48);
  EXPECT_EQ(day_file_size(), 9082u);

  std::filesystem::remove_all("temp");
  log_in(h);
  EXPECT_EQ(day_file_size(), 9082u) << "temp is made again at the first save";
}

// Once the day's races are run, no damage to its file opens it again: cut anywhere, even before
// the count of races run, the day stays closed until tomorrow.
TEST(Day, ClosedDayCutShortStaysClosed) {
  for (const std::uintmax_t size : {9000u, 300u, 100u, 4u, 0u}) {
    test::Harness h;
    write_stable(48);
    log_in(h);
    DayDat.RacesCompleted = 3;
    h.run([] { SaveDayDat(); });
    std::filesystem::resize_file("temp/1.dat", size);
    EXPECT_EQ(log_in(h), -1);
    EXPECT_EQ(DayDat.RacesCompleted, 3) << "cut to " << size;
    expect_valid_card(DayDat, 48);
    EXPECT_EQ(day_file_size(), 9082u);
  }
}

TEST(Day, OutOfRangeTableIndexesAreMended) {
  test::Harness h;
  write_stable(48);
  log_in(h);
  DayDat.RacesCompleted = 9;
  DayDat.TodaysLineup[1].TrackCondition = 200;
  DayDat.TodaysLineup[2].RaceLength = 8;
  DayDat.TodaysLineup[0].jockey[3] = 25;
  h.run([] { SaveDayDat(); });
  EXPECT_EQ(h.run([] { LoadDayDat(); }), -1);
  EXPECT_EQ(DayDat.RacesCompleted, 3);
  EXPECT_EQ(DayDat.TodaysLineup[1].TrackCondition, 2);
  EXPECT_EQ(DayDat.TodaysLineup[2].RaceLength, 0);
  EXPECT_LT(DayDat.TodaysLineup[0].jockey[3], 20);
}

// Any horse number outside horse.dat in a line-up, a horse twice or a field too small to race: the
// login mends the card, every horse of the day can then be read, and the door's log says so.
// Before, every later login ended with FileError 4 or 6 on horse.dat.
TEST(Day, DamagedCardNeverLocksTheCallerOut) {
  struct Case {
    long offset;
    std::int32_t value;
    int race;  // the race that is redrawn
  };
  const Case cases[] = {
      {kSlotOffset, 1000000000, 0},
      {kSlotOffset, -7, 0},
      {kSlotOffset + kLineupSize + 4, 48, 1},
      {kSlotOffset + 2 * kLineupSize + 3 * 4, -1, 2},  // three horses left in race 3
  };
  for (const Case& c : cases) {
    test::Harness h;
    write_stable(48);
    log_in(h);
    const DayData before = DayDat;
    damage_day_file(c.offset, c.value);
    od_control.od_logfile_disable = false;
    std::snprintf(od_control.od_logfile_name, sizeof od_control.od_logfile_name, "door.log");
    EXPECT_EQ(log_in(h), -1);
    expect_valid_card(DayDat, 48);
    for (int r = 0; r < 3; ++r) {
      if (r != c.race) {
        EXPECT_EQ(std::memcmp(&DayDat.TodaysLineup[r], &before.TodaysLineup[r], sizeof(Lineup)), 0)
            << "offset " << c.offset << ": race " << r << " keeps its horses";
      }
    }
    EXPECT_EQ(h.run([] {
      for (std::uint8_t r = 0; r < 3; ++r) {
        GetSpectatorPerceptionFactor(SpectatorPerceptionFactor, r);
      }
    }),
              -1);
    EXPECT_NE(test::file_bytes("door.log").find("redrawn"), std::string::npos);
    DayData stored{};
    std::memcpy(&stored, test::file_bytes("temp/1.dat").data(), sizeof stored);
    EXPECT_EQ(std::memcmp(&stored, &DayDat, sizeof stored), 0) << "the mended day is saved";
  }
}

// A redrawn race that tickets were bought on voids them: the stakes not yet settled go back to the
// player (in PDat and in player.dat), the ticket files go and the race is set up again.
TEST(Day, RedrawnRaceVoidsItsOpenTickets) {
  struct Case {
    int settled;  // tickets the payoff file says were paid; -1 for no payoff file
    double cash_after;
  };
  for (const Case c : {Case{-1, 1000.0}, Case{1, 990.0}}) {
    test::Harness h;
    write_stable(48);
    log_in(h);
    DayDat.ToPostTime = 200;
    DayDat.TotalBets_Win = 400;
    PDat.CashOnHand = 975.0;
    Bet ten{};
    ten.Type = 0;
    ten.BaseAmount = ten.TotalCost = 10;
    Bet fifteen = ten;
    fifteen.Type = 3;
    fifteen.BaseAmount = 5;
    fifteen.TotalCost = 15;
    test::write_records<Bet>("temp/1.bet", {ten, fifteen});
    if (c.settled >= 0) {
      const PayoffProgress pay{0, static_cast<std::uint32_t>(c.settled), 975.0};
      test::write_records<PayoffProgress>("temp/1.pay", {pay});
    }
    h.run([] {
      SaveDayDat();
      SavePlayerRecord(&PDat, &record_number);
    });
    damage_day_file(kSlotOffset, 1000000000);
    log_in(h);
    EXPECT_DOUBLE_EQ(PDat.CashOnHand, c.cash_after);
    EXPECT_DOUBLE_EQ(test::read_records<PlayerData>("player.dat").at(1).CashOnHand, c.cash_after);
    EXPECT_FALSE(std::filesystem::exists("temp/1.bet"));
    EXPECT_FALSE(std::filesystem::exists("temp/1.pay"));
    EXPECT_EQ(DayDat.ToPostTime, -1);
    EXPECT_EQ(DayDat.TotalBets_Win, 0u);
  }
}

// A child saves the day file again and again, alternating two contents, and is killed at a moment
// that the parent does not choose; the file must then hold one of the two whole days.
TEST(Day, KilledSaveLeavesTheOldOrTheNewDay) {
  test::Harness h;
  std::filesystem::create_directories("temp");
  std::snprintf(DayDatPath, sizeof DayDatPath, "temp/1.dat");
  DayData a{};
  DayData b{};
  std::memset(&a, 0xAA, sizeof a);
  std::memset(&b, 0x55, sizeof b);
  DayDat = a;
  h.run([] { SaveDayDat(); });
  for (int round = 0; round < 12; ++round) {
    test::kill_while_saving(round, [&](int k) {
      DayDat = k % 2 == 0 ? b : a;
      h.run([] { SaveDayDat(); });
    });
    ASSERT_EQ(day_file_size(), sizeof(DayData)) << "round " << round;
    DayData stored{};
    std::FILE* in = std::fopen("temp/1.dat", "rb");
    ASSERT_EQ(std::fread(&stored, sizeof stored, 1, in), 1u);
    std::fclose(in);
    EXPECT_TRUE(std::memcmp(&stored, &a, sizeof a) == 0 || std::memcmp(&stored, &b, sizeof b) == 0)
        << "round " << round;
  }
}

TEST(Day, WeekStartsOnSundayAtMidnight) {
  test::Harness h;
  const auto now = door::to_local(h.calendar_time());  // a Wednesday
  const std::int64_t sunday = local_time(now.year, now.month, now.day - now.weekday, 0, 0);
  EXPECT_EQ(week_start_s(h.calendar_time()), sunday);
  EXPECT_EQ(week_start_s(sunday), sunday);
  EXPECT_EQ(week_start_s(sunday - 1),
            local_time(now.year, now.month, now.day - now.weekday - 7, 0, 0));
}

// horse.dat held by another node past the wait at login cannot judge the card: the day is taken
// as it is, and the caller is not sent away as if the stable were too small.
TEST(Day, HorseFileOutOfReachLeavesTheCardAlone) {
  test::Harness h;
  write_stable(48);
  log_in(h);
  const DayData before = DayDat;
  {
    test::Holder holder("horse.dat", test::Release::Never);
    EXPECT_EQ(log_in(h), -1);
  }
  EXPECT_EQ(std::memcmp(&DayDat.TodaysLineup, &before.TodaysLineup, sizeof before.TodaysLineup), 0);
}
