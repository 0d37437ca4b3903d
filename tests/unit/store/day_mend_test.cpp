// Mending a damaged card touches only what is damaged: the race that cannot run is redrawn alone,
// and only the tickets that bet on it are voided (voided where they lie, so that the positions a
// payoff counts keep naming the same tickets), each stake paid back once. The other races keep
// their horses, their clock and a payoff under way.
#include "store/day_mend.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "card_fixture.h"
#include "common/r250.h"
#include "data_files.h"
#include "store/bet_types.h"
#include "store/file_checks.h"
#include "store/state.h"
#include "support/harness.h"

using namespace game;

namespace {

constexpr std::int32_t kHorses = 48;
constexpr std::int32_t kOutOfRange = 1000000000;

Bet ticket(BetType type, std::uint32_t amount, std::uint8_t first, int second = -1) {
  return test::sold_ticket(type, amount, first, second);
}

// horse.dat, player 1 with $900, and a day at race k with clock t: races of 8, 12 and 6 horses.
DayData write_door(std::uint8_t k, std::int32_t t) {
  test::write_records("horse.dat", std::vector<HorseData>(kHorses));
  PlayerData header{};
  PlayerData amy{};
  std::snprintf(amy.Name, sizeof amy.Name, "Amy");
  amy.CashOnHand = 900.0;
  test::write_records<PlayerData>("player.dat", {header, amy});
  DayData day = test::day_at_race(k, t);
  day.TotalBets_Win = 777;
  std::filesystem::create_directories("temp");
  test::write_records<DayData>("temp/1.dat", {day});
  return day;
}

DayData stored_day() {
  return test::read_records<DayData>("temp/1.dat").at(0);
}

double cash() {
  return test::read_records<PlayerData>("player.dat").at(1).CashOnHand;
}

void damage_race(int race) {
  DayData day = stored_day();
  day.TodaysLineup[race].slot[0] = kOutOfRange;
  test::write_records<DayData>("temp/1.dat", {day});
}

bool same_race(const DayData& a, const DayData& b, int race) {
  return std::memcmp(&a.TodaysLineup[race], &b.TodaysLineup[race], sizeof(Lineup)) == 0;
}

DayMend mend() {
  r250_init(7);  // a redrawn race comes out unlike the one it replaces
  DayData day{};
  return load_and_mend_day(day_files_for("temp/1.dat"), kHorses, 1, nullptr, day);
}

}  // namespace

// The second race redrawn while the first is open for betting: only the daily doubles, which name
// its horses, are voided (in the ticket file where they lie, and their copies); the first race
// keeps its win ticket, its pools and its clock.
TEST(DayMend, SecondRaceRedrawnVoidsOnlyTheDailyDoubles) {
  test::Harness h;
  od_control.od_logfile_disable = false;
  const DayData before = write_door(0, 200);
  const Bet win = ticket(BetType::Win, 5, 0);
  const Bet dd = ticket(BetType::DailyDouble, 4, 1, 2);
  test::write_records<Bet>("temp/1.bet", {win, dd});
  test::write_records<Bet>("temp/1.dbl", {dd});
  damage_race(1);
  EXPECT_NE(mend().what, "");
  const DayData after = stored_day();
  EXPECT_TRUE(same_race(after, before, 0));
  EXPECT_FALSE(same_race(after, before, 1));
  EXPECT_TRUE(same_race(after, before, 2));
  EXPECT_TRUE(check_card(after, kHorses).is_sound());
  EXPECT_EQ(after.ToPostTime, 200) << "the first race's clock runs on";
  EXPECT_EQ(after.TotalBets_Win, 777u) << "and its pools stay";
  const std::vector<Bet> tickets = test::read_records<Bet>("temp/1.bet");
  const std::vector<Bet> carried = test::read_records<Bet>("temp/1.dbl");
  EXPECT_DOUBLE_EQ(cash(), 904.0) << "the daily double's $4 back, once";
  ASSERT_EQ(tickets.size(), 2u);
  ASSERT_EQ(carried.size(), 1u);
  EXPECT_EQ(std::memcmp(&tickets[0], &win, sizeof win), 0);
  EXPECT_TRUE(is_void_ticket(tickets[1]));
  EXPECT_TRUE(is_void_ticket(carried[0]));
  const std::string log = test::file_bytes("door.log");
  EXPECT_NE(log.find("race 2 names horse 1000000000, but horse.dat holds 48 horses: race 2 "
                     "redrawn; 1 open ticket voided, $4 paid back"),
            std::string::npos)
      << log;

  damage_race(1);
  mend();
  EXPECT_DOUBLE_EQ(cash(), 904.0) << "a voided ticket is never paid back again";
}

// A race at post time whose payoff is under way keeps it when a later race is damaged: the later
// race is redrawn, the daily doubles on it voided, and the payoff file, the race's progress and
// its clock stay, so its winners are paid once when the player comes back.
TEST(DayMend, ARaceBeingPaidIsNotThrownAwayForALaterRace) {
  test::Harness h;
  const DayData before = write_door(0, 0);
  const Bet win = ticket(BetType::Win, 5, 0);
  const Bet dd = ticket(BetType::DailyDouble, 4, 1, 2);
  test::write_records<Bet>("temp/1.bet", {win, dd, win});
  test::write_records<Bet>("temp/1.dbl", {dd});
  const PayoffProgress paid{0, 1, 907.0};
  test::write_records<PayoffProgress>("temp/1.pay", {paid});
  test::write_file("temp/1.run", std::string(sizeof(RaceProgressRecord), '\x01'));
  for (const int race : {2, 1}) {
    damage_race(race);
    mend();
    const DayData after = stored_day();
    EXPECT_TRUE(same_race(after, before, 0)) << "race " << race + 1;
    EXPECT_EQ(after.ToPostTime, 0) << "race " << race + 1;
    EXPECT_TRUE(std::filesystem::exists("temp/1.pay")) << "race " << race + 1;
    EXPECT_TRUE(std::filesystem::exists("temp/1.run")) << "race " << race + 1;
  }
  const std::vector<Bet> tickets = test::read_records<Bet>("temp/1.bet");
  EXPECT_DOUBLE_EQ(cash(), 904.0);
  ASSERT_EQ(tickets.size(), 3u);
  EXPECT_EQ(std::memcmp(&tickets[2], &win, sizeof win), 0) << "the unpaid winner waits, unmoved";
  EXPECT_TRUE(is_void_ticket(tickets[1]));
  // The payoff's own cash, which wins when it resumes, got the stake back too.
  EXPECT_DOUBLE_EQ(test::read_records<PayoffProgress>("temp/1.pay").at(0).cash, 911.0);

  // The race being paid is itself damaged: it is set up again, its unpaid ticket paid back, and
  // the cash its payoff had reached is kept.
  damage_race(0);
  mend();
  EXPECT_EQ(stored_day().ToPostTime, -1);
  EXPECT_FALSE(std::filesystem::exists("temp/1.pay"));
  EXPECT_DOUBLE_EQ(cash(), 916.0) << "the payoff's $911, and the unpaid $5 ticket back";
}

// A race already run is redrawn (the racing form reads its horses) but voids nothing; the current
// race redrawn while open voids its open tickets and is set up again.
TEST(DayMend, WhichRaceIsRedrawnDecidesWhatIsVoided) {
  struct Case {
    const char* label;
    std::uint8_t k;
    std::int32_t t;
    int damaged;
    double cash_after;
    bool is_set_up_again;
  };
  const Case cases[] = {
      {"a race run before", 2, 200, 0, 900.0, false},
      {"the race open", 2, 200, 2, 915.0, true},
      {"the second race before it is set up", 1, -1, 1, 904.0, false},
      {"the second race open", 1, 200, 1, 919.0, true},
  };
  for (const Case& c : cases) {
    test::Harness h;
    const DayData before = write_door(c.k, c.t);
    test::write_records<Bet>("temp/1.bet",
                             {ticket(BetType::Win, 5, 0), ticket(BetType::Win, 10, 1)});
    test::write_records<Bet>("temp/1.dbl", {ticket(BetType::DailyDouble, 4, 1, 2)});
    damage_race(c.damaged);
    mend();
    const DayData after = stored_day();
    EXPECT_DOUBLE_EQ(cash(), c.cash_after) << c.label;
    EXPECT_EQ(after.ToPostTime == -1, c.is_set_up_again || c.t == -1) << c.label;
    for (int r = 0; r < 3; ++r) {
      EXPECT_EQ(same_race(after, before, r), r != c.damaged) << c.label << ", race " << r + 1;
    }
  }
}
