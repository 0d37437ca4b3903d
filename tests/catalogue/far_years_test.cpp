// Far years: the catalogue's racing week played with the clock in 2040 and in 2105, past the year a
// signed 32-bit stamp runs out, and on days of 2026 with the same weekdays. Every epoch behaves
// alike: every script runs to its end (a new week comes on the Sunday, a new card on the next
// day), every date on the screen is the day of what it dates, and every stamp in the files reads
// back as the time it was written.
#include <gtest/gtest.h>
#include <time.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "common/file_time.h"
#include "store/records.h"

namespace {

namespace fs = std::filesystem;

struct Epoch {
  const char* name;
  int year;
  int month;
  int day;  // the first day is played from 10:00 UTC
};

void PrintTo(const Epoch& epoch, std::ostream* out) {
  *out << epoch.name;
}

constexpr std::int64_t kDayS = 86400;

std::int64_t utc(int year, int month, int day, int hour) {
  struct tm t {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  return static_cast<std::int64_t>(timegm(&t));
}

std::string date_text(const char* format, std::int64_t calendar_s) {
  const time_t t = static_cast<time_t>(calendar_s);
  struct tm parts {};
  gmtime_r(&t, &parts);
  char text[64] = "";
  strftime(text, sizeof text, format, &parts);
  return text;
}

template <typename Record>
std::vector<Record> records_of(const std::string& bytes) {
  std::vector<Record> records(bytes.size() / sizeof(Record));
  std::memcpy(records.data(), bytes.data(), records.size() * sizeof(Record));
  return records;
}

// Whether the stored stamp stands for a time from from_s to to_s.
bool stamped_within(std::int32_t stored, std::int64_t from_s, std::int64_t to_s) {
  const std::int64_t at = game::calendar_from_file(stored);
  return at >= from_s && at <= to_s;
}

class FarYears : public testing::TestWithParam<Epoch> {};

TEST_P(FarYears, RacingWeekBehavesAsInOurDays) {
  const Epoch& epoch = GetParam();
  const std::int64_t start_s = utc(epoch.year, epoch.month, epoch.day, 10);
  const std::int64_t midnight = utc(epoch.year, epoch.month, epoch.day, 0);
  const int weekday = static_cast<int>(((midnight / kDayS) + 4) % 7);  // 1970-01-01 a Thursday
  const std::int64_t sunday_s = midnight + (7 - weekday) * kDayS + 11 * 3600;
  ASSERT_GE(sunday_s - start_s, 2 * kDayS - 3600) << "the next day must come before the Sunday";
  const catalogue::Scenario week = catalogue::racing_week(start_s, sunday_s);
  const auto results =
      catalogue::run_scenario(week, fs::path(TROTT_CATALOGUE_DIR) / "starter", true);
  ASSERT_EQ(results.size(), week.sessions.size());
  for (std::size_t k = 0; k < results.size(); ++k) {
    EXPECT_EQ(results[k].problem, "") << "session " << k + 1 << "\n" << results[k].screen;
    EXPECT_EQ(results[k].exit_code, 0) << "session " << k + 1;
  }

  // The first day's screens: the ticket, the race's results, the racing form and the bulletin.
  const std::string& day_one = results[0].screen;
  for (const std::string& shown :
       {date_text("%d-%b-%y", start_s), "RACE 1    " + date_text("%B %d, %Y", start_s),
        date_text("%d%b%y", start_s), "Far Rider on " + date_text("%d-%b-%y", start_s)}) {
    EXPECT_NE(day_one.find(shown), std::string::npos) << shown << " is not shown";
  }
  EXPECT_NE(results[4].screen.find(date_text("%m/%d/%Y", sunday_s)), std::string::npos)
      << "the player editor does not show the Sunday's login";

  // The files after the week: the logins, the high scores and the races of the first day.
  const catalogue::Files& files = results.back().files;
  const auto players = records_of<game::PlayerData>(files.at("player.dat"));
  ASSERT_EQ(players.size(), 2u);
  EXPECT_TRUE(stamped_within(players[1].LastTimePlayed, sunday_s, sunday_s + 3600));
  const auto scores = records_of<game::hscore>(files.at("highscor.dat"));
  ASSERT_EQ(scores.size(), 3u);
  EXPECT_TRUE(stamped_within(scores[0].LastTimePlayed, start_s, sunday_s + 3600));
  EXPECT_TRUE(stamped_within(scores[1].LastTimePlayed, start_s, start_s + kDayS + 3600))
      << "last week's leader is the entry of the days before the Sunday";
  EXPECT_TRUE(stamped_within(scores[2].LastTimePlayed, sunday_s, sunday_s + 3600));
  int entries = 0;
  for (const game::HorseData& horse : records_of<game::HorseData>(files.at("horse.dat"))) {
    for (const game::HorseHistoricalData& entry : horse.HorseHistory) {
      if (entry.RaceTime != 0) {
        ++entries;
        EXPECT_TRUE(stamped_within(entry.RaceTime, start_s, start_s + 11 * 3600)) << horse.Name;
      }
    }
  }
  EXPECT_GE(entries, 18) << "three races of at least six horses each";
  EXPECT_LE(entries, 36);
  // The day file as the first day left it: its last race's start (the next race's set-up clears
  // it).
  const auto day = records_of<game::DayData>(results[1].files.at("temp/1.dat"));
  ASSERT_EQ(day.size(), 1u);
  EXPECT_TRUE(stamped_within(day[0].RaceTime, start_s, start_s + 11 * 3600));
}

const Epoch kEpochs[] = {
    {"Friday_2026_06_05", 2026, 6, 5},
    {"Friday_2040_06_01", 2040, 6, 1},
    {"Tuesday_2026_06_02", 2026, 6, 2},
    {"Tuesday_2105_12_01", 2105, 12, 1},
};

std::string epoch_name(const testing::TestParamInfo<Epoch>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Epochs, FarYears, testing::ValuesIn(kEpochs), epoch_name);

}  // namespace
