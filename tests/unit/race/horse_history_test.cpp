// Horse histories and top-three lines on real files in a scratch directory: the first race, the
// eleventh, line reuse, long names, damaged references, a payoff resumed after a broken-off
// session, and two processes recording the same horse at once.
#include "race/horse_history.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "race/race_progress.h"
#include "store/state.h"
#include "support/harness.h"

using namespace game;

// Packed record fields are compared by value (a unary +): the test macros bind references.
namespace {

namespace fs = std::filesystem;

class HorseHistoryTest : public testing::Test {
 protected:
  // The harness's session serves the waits of the shared file access; its directory is current.
  void SetUp() override {
    harness_ = std::make_unique<test::Harness>();
    dir_ = harness_->dir();
    fs::create_directories(dir_ / "temp");
    DayDatPath[0] = '\0';
    std::memset(&DayDat, 0, sizeof DayDat);
  }
  void TearDown() override {
    DayDatPath[0] = '\0';
    harness_.reset();
  }

  static void write_horses(const std::vector<HorseData>& horses) {
    std::FILE* f = std::fopen("horse.dat", "wb");
    std::fwrite(horses.data(), sizeof(HorseData), horses.size(), f);
    std::fclose(f);
  }
  static std::vector<HorseData> stable(int count) {
    std::vector<HorseData> horses(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      std::snprintf(horses[static_cast<std::size_t>(i)].Name, sizeof(HorseData::Name), "Horse %02d",
                    i);
    }
    return horses;
  }
  static HorseData horse(std::int32_t record) {
    HorseData h = {};
    std::FILE* f = std::fopen("horse.dat", "rb");
    std::fseek(f, record * static_cast<long>(sizeof h), SEEK_SET);
    EXPECT_EQ(std::fread(&h, sizeof h, 1, f), 1u);
    std::fclose(f);
    return h;
  }
  static std::vector<TopThreeData> top_three_lines() {
    std::vector<TopThreeData> lines;
    std::FILE* f = std::fopen("topthree.dat", "rb");
    if (f == nullptr) {
      return lines;
    }
    TopThreeData line;
    while (std::fread(&line, sizeof line, 1, f) == 1) {
      lines.push_back(line);
    }
    std::fclose(f);
    return lines;
  }
  static void write_top_three_lines(const std::vector<TopThreeData>& lines) {
    std::FILE* f = std::fopen("topthree.dat", "wb");
    std::fwrite(lines.data(), sizeof(TopThreeData), lines.size(), f);
    std::fclose(f);
  }

  // A finished race of n horses in race 1 of the day: slot s is horse record 10 + s, places given.
  static void finished_race(std::uint8_t n, const std::vector<int>& places,
                            const std::vector<int>& margins, std::int32_t race_time) {
    DayDat.RacesCompleted = 1;
    Lineup& lineup = DayDat.TodaysLineup[1];
    lineup.RaceLength = 5;
    lineup.TrackCondition = 1;
    for (int s = 0; s < 12; ++s) {
      lineup.slot[s] = s < n ? 10 + s : -1;
      lineup.jockey[s] = static_cast<std::uint8_t>(19 - s);
      DayDat.FinishOrder[s] =
          s < n ? static_cast<std::int8_t>(places[static_cast<std::size_t>(s)]) : 0;
      DayDat.FinishLengths[s] =
          s < n ? static_cast<std::uint8_t>(margins[static_cast<std::size_t>(s)]) : 0;
    }
    DayDat.RaceTime = race_time;
    DayDat.FinishCounter = n;
    HorsesThisRace = n;
  }

  std::unique_ptr<test::Harness> harness_;
  fs::path dir_;
};

const std::vector<int> kPlaces = {3, 1, 6, 2, 5, 4};
const std::vector<int> kMargins = {3, 0, 9, 1, 6, 4};

TEST_F(HorseHistoryTest, FirstRaceFillsEntryZeroAndCreatesTheLine) {
  write_horses(stable(24));
  finished_race(6, kPlaces, kMargins, 850000000);
  SaveHorseHistory(6);

  const auto lines = top_three_lines();
  ASSERT_EQ(lines.size(), 1u) << "a missing topthree.dat is created with the line as record 0";
  EXPECT_STREQ(lines[0].TopThreeFinishers, "Horse 11,Horse 13,Horse 10");
  EXPECT_EQ(lines[0].Used, 6);
  for (int s = 0; s < 6; ++s) {
    const HorseData h = horse(10 + s);
    const HorseHistoricalData& e = h.HorseHistory[0];
    EXPECT_EQ(e.FinishOrder, kPlaces[static_cast<std::size_t>(s)]) << "slot " << s;
    EXPECT_EQ(+e.RaceTime, 850000000);
    EXPECT_EQ(e.RaceLength, 5);
    EXPECT_EQ(e.TrackCondition, 1);
    EXPECT_EQ(e.Jockey, 19 - s);
    EXPECT_EQ(+e.TopThreeFinishers, 0u);
    // The winner carries the second horse's margin; everybody else his own.
    EXPECT_EQ(e.FinishLengths, s == 1 ? 1 : kMargins[static_cast<std::size_t>(s)]) << "slot " << s;
    for (int k = 1; k < 10; ++k) {
      EXPECT_EQ(+h.HorseHistory[k].RaceTime, 0) << "slot " << s << " entry " << k;
    }
  }
  EXPECT_EQ(+horse(16).HorseHistory[0].RaceTime, 0) << "a horse not in the race is untouched";
}

TEST_F(HorseHistoryTest, EleventhRaceDropsTheOldestAndFreesItsLine) {
  auto horses = stable(24);
  for (int s = 0; s < 6; ++s) {
    for (int k = 0; k < 10; ++k) {
      HorseHistoricalData& e = horses[static_cast<std::size_t>(10 + s)].HorseHistory[k];
      e.RaceTime = 800000000 - k;
      e.FinishOrder = 1;
      e.TopThreeFinishers = k == 9 ? 2 : 1;  // the oldest races all point at line 2
    }
  }
  write_horses(horses);
  std::vector<TopThreeData> lines(4);
  for (auto& line : lines) {
    std::strcpy(line.TopThreeFinishers, "old,lines,here");
    line.Used = 6;
  }
  write_top_three_lines(lines);

  finished_race(6, kPlaces, kMargins, 850000000);
  SaveHorseHistory(6);
  auto after = top_three_lines();
  ASSERT_EQ(after.size(), 5u) << "no line was free: the new one goes at the end";
  EXPECT_EQ(after[2].Used, 0) << "six dropped entries released line 2";
  EXPECT_EQ(after[4].Used, 6);
  const HorseData h = horse(10);
  EXPECT_EQ(+h.HorseHistory[0].RaceTime, 850000000);
  EXPECT_EQ(+h.HorseHistory[1].RaceTime, 800000000);
  EXPECT_EQ(+h.HorseHistory[9].RaceTime, 800000000 - 8);

  finished_race(6, kPlaces, kMargins, 850000100);
  EXPECT_EQ(SaveTopThreeLine(), 2u) << "the first free line is reused before the file grows";
  EXPECT_EQ(top_three_lines().size(), 5u);
}

TEST_F(HorseHistoryTest, JoinedNamesAreCutAtFortyCharacters) {
  auto horses = stable(24);
  std::strcpy(horses[11].Name, "Thunderbolt Of The Northern Sky");  // 31 characters
  std::strcpy(horses[13].Name, "Quiet Lady");
  write_horses(horses);
  finished_race(6, kPlaces, kMargins, 850000000);
  SaveTopThreeLine();
  const auto lines = top_three_lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(std::string(lines[0].TopThreeFinishers, 40),
            "Thunderbolt Of The Northern Sky,Quiet La");
}

// Damaged references from disk: a line number past the end of topthree.dat, or a line already at 0,
// are left alone instead of ending the session or wrapping the count.
TEST_F(HorseHistoryTest, DamagedReferencesAreIgnored) {
  auto horses = stable(24);
  for (int k = 0; k < 10; ++k) {
    horses[10].HorseHistory[k].RaceTime = 800000000 - k;
    horses[11].HorseHistory[k].RaceTime = 800000000 - k;
  }
  horses[10].HorseHistory[9].TopThreeFinishers = 4000000;
  horses[11].HorseHistory[9].TopThreeFinishers = 1;
  write_horses(horses);
  write_top_three_lines(std::vector<TopThreeData>(2));  // two free lines
  finished_race(6, kPlaces, kMargins, 850000000);
  SaveHorseHistory(6);
  const auto after = top_three_lines();
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0].Used, 6) << "the first free line takes the new race";
  EXPECT_EQ(after[1].Used, 0) << "a count already at 0 does not wrap";
  EXPECT_EQ(+horse(10).HorseHistory[0].RaceTime, 850000000);
}

TEST_F(HorseHistoryTest, UsableEntriesHaveEveryIndexInRange) {
  struct Case {
    HorseHistoricalData entry;
    bool usable;
    const char* what;
  };
  const Case cases[] = {
      {{7, 850000000, 3, 12, 0, 19, 0}, true, "the largest values in range"},
      {{0, 0, 0, 1, 0, 0, 0}, false, "not in use"},
      {{0, 850000000, 0, 0, 0, 0, 0}, false, "finishing place 0"},
      {{8, 850000000, 0, 1, 0, 0, 0}, false, "distance 8"},
      {{0, 850000000, 4, 1, 0, 0, 0}, false, "track condition 4"},
      {{0, 850000000, 0, 1, 0, 20, 0}, false, "jockey 20"},
      {{0, -5, 0, 1, 0, 0, 0}, true, "a start time past 2038 read as unsigned"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(history_entry_usable(c.entry), c.usable) << c.what;
  }
}

// A session broken off during the payoff comes back at post time and records the race again: every
// horse still gets the race once, and no second top-three line is written.
TEST_F(HorseHistoryTest, AResumedPayoffRecordsTheRaceOnce) {
  std::snprintf(DayDatPath, sizeof DayDatPath, "%s/temp/7.dat", dir_.c_str());
  write_horses(stable(24));
  finished_race(6, kPlaces, kMargins, 850000000);
  save_race_progress(RaceStage::Running);

  // Broken off after the line and three of the six horses were written.
  const std::uint32_t line = SaveTopThreeLine();
  save_race_progress(RaceStage::Recording, line);
  for (int s = 0; s < 3; ++s) {
    HorseHistoricalData entry = {};
    entry.RaceTime = DayDat.RaceTime;
    entry.TopThreeFinishers = line;
    entry.FinishOrder = static_cast<std::uint8_t>(kPlaces[static_cast<std::size_t>(s)]);
    EXPECT_TRUE(AddHistoryEntry(10 + s, entry));
  }
  SaveHorseHistory(6);  // the resumed payoff
  SaveHorseHistory(6);  // and once more after it had finished
  EXPECT_EQ(top_three_lines().size(), 1u);
  EXPECT_EQ(current_race_progress().stage, RaceStage::Recorded);
  for (int s = 0; s < 6; ++s) {
    const HorseData h = horse(10 + s);
    EXPECT_EQ(+h.HorseHistory[0].RaceTime, 850000000) << "slot " << s;
    EXPECT_EQ(+h.HorseHistory[1].RaceTime, 0) << "slot " << s << " got the race twice";
  }

  // The next race of the day is a different race: it is recorded.
  DayDat.RacesCompleted = 2;
  DayDat.TodaysLineup[2] = DayDat.TodaysLineup[1];
  DayDat.RaceTime = 850000500;
  EXPECT_EQ(current_race_progress().stage, RaceStage::None);
  SaveHorseHistory(6);
  EXPECT_EQ(+horse(10).HorseHistory[1].RaceTime, 850000000);
  EXPECT_EQ(+horse(10).HorseHistory[0].RaceTime, 850000500);
}

// Two processes add 1000 races each to the same horse at the same moment (they start together
// behind a pipe). Every race has a top-three line of its own with Used 1, released when its entry
// drops out of the history; an entry lost between another node's read and write-back would never be
// released. So exactly the ten lines of the ten entries left must still be in use.
TEST_F(HorseHistoryTest, TwoProcessesNeverLoseAnEntry) {
  constexpr std::uint32_t kRaces = 1000;
  harness_->set_real_sleeps(true);  // each side really waits while the other holds the files
  write_horses(stable(3));
  std::vector<TopThreeData> lines(2 * kRaces);
  for (TopThreeData& line : lines) {
    line.Used = 1;
  }
  write_top_three_lines(lines);
  auto add_races = [](std::uint32_t first_line) {
    for (std::uint32_t n = 0; n < kRaces; ++n) {
      HorseHistoricalData entry = {};
      entry.RaceTime = static_cast<std::int32_t>(900000000 + first_line + n);
      entry.FinishOrder = 1;
      entry.TopThreeFinishers = first_line + n;
      AddHistoryEntry(1, entry);
    }
  };
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char go = 0;
    ::close(start[1]);
    const bool started = ::read(start[0], &go, 1) == 1;
    add_races(0);
    ::_exit(started ? 0 : 1);
  }
  ::close(start[0]);
  ASSERT_EQ(::write(start[1], "g", 1), 1);
  ::close(start[1]);
  add_races(kRaces);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  std::vector<std::uint32_t> in_history;
  for (const HorseHistoricalData& e : horse(1).HorseHistory) {
    ASSERT_NE(+e.RaceTime, 0);
    in_history.push_back(+e.TopThreeFinishers);
  }
  std::sort(in_history.begin(), in_history.end());
  std::vector<std::uint32_t> still_used;
  const auto after = top_three_lines();
  for (std::uint32_t n = 0; n < after.size(); ++n) {
    if (after[n].Used != 0) {
      still_used.push_back(n);
    }
  }
  EXPECT_EQ(still_used, in_history) << "lines of lost entries stay in use";
}

}  // namespace
