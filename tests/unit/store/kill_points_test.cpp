// A process killed at any point of the horse editor's pack of horse.dat (alone, and with the day
// cards it renumbers), or of a high-score save: each operation is run in a child that is killed
// just before its first, second, third, ... call to the file system, until one run gets to the
// end. After each kill the next node opens the file as it would, and then the file holds either
// every byte it held before or every byte of the finished operation (no record lost, doubled or
// torn), the cards agree with the horse.dat they lie beside, and no scratch file is left.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "card_fixture.h"
#include "data_files.h"
#include "horse_records.h"
#include "store/high_scores.h"
#include "store/record_files.h"
#include "store/state.h"
#include "support/harness.h"

using namespace game;
namespace fs = std::filesystem;

namespace {

constexpr long kUntilTheEnd = std::numeric_limits<long>::max();

std::set<std::string> files_here() {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Kills op at every file-system call in turn. next_access is what the next node does with the file;
// afterwards the file must hold old or the bytes a finished op leaves, and the directory only what
// it held before. Returns the number of kill points tried.
long kill_everywhere(test::Harness& h, const char* file, const std::string& old,
                     const std::function<void()>& op, const std::function<void()>& next_access) {
  test::write_file(file, old);
  const std::set<std::string> names = files_here();
  EXPECT_FALSE(test::killed_at_step(kUntilTheEnd, [&] { h.run(op); }));
  const std::string finished = test::file_bytes(file);
  const long points = test::kill_at_every_step(
      [&] { test::write_file(file, old); }, [&] { h.run(op); },
      [&](long k) {
        h.run(next_access);
        const std::string now = test::file_bytes(file);
        EXPECT_TRUE(now == old || now == finished) << file << " torn by a kill at call " << k;
        EXPECT_EQ(files_here(), names) << "left behind by a kill at call " << k;
      });
  EXPECT_EQ(test::file_bytes(file), finished) << "the run past the last call finished";
  return points;
}

HorseData horse(const std::string& name, int k) {
  HorseData record{};
  std::snprintf(record.Name, sizeof record.Name, "%s", name.c_str());
  record.Factor_Speed = k;  // tells records of equal names apart
  return record;
}

std::string horse_file(const std::vector<std::string>& names) {
  std::string bytes;
  for (std::size_t k = 0; k < names.size(); ++k) {
    const HorseData record = horse(names[k], static_cast<int>(k));
    bytes.append(reinterpret_cast<const char*>(&record), sizeof record);
  }
  return bytes;
}

std::set<std::string> files_in(const char* dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Day cards of players 1..cards naming only the live horses of stable (from the k-th on, k the
// player), each on its first race with a race-progress file that speaks of it.
std::map<std::string, std::string> cards_of(const std::vector<std::string>& stable, int cards) {
  std::vector<std::int32_t> live;
  for (std::size_t k = 0; k < stable.size(); ++k) {
    if (stable[k] != "*DELETED*") {
      live.push_back(static_cast<std::int32_t>(k));
    }
  }
  std::map<std::string, std::string> files;
  for (int player = 1; player <= cards; ++player) {
    DayData day = test::day_at_race(0, 120);
    day.RaceTime = 1000 + player;
    int next = player;
    for (Lineup& race : day.TodaysLineup) {
      for (int s = 0; s < 12 && race.slot[s] != -1; ++s) {
        race.slot[s] = live[static_cast<std::size_t>(next++) % live.size()];
      }
    }
    RaceProgressRecord progress{};
    progress.RaceTime = day.RaceTime;
    progress.lineup = day.TodaysLineup[0];
    const std::string stem = "temp/" + std::to_string(player);
    files[stem + ".dat"] = std::string(reinterpret_cast<const char*>(&day), sizeof day);
    files[stem + ".run"] = std::string(reinterpret_cast<const char*>(&progress), sizeof progress);
  }
  return files;
}

hscore score(const char* name, double worth, std::int64_t when) {
  hscore record{};
  std::snprintf(record.Name, sizeof record.Name, "%s", name);
  record.LastTimePlayed = static_cast<std::int32_t>(when);
  record.NetWorth = worth;
  return record;
}

std::string score_file(const std::vector<hscore>& list) {
  return {reinterpret_cast<const char*>(list.data()), list.size() * sizeof(hscore)};
}

}  // namespace

TEST(KillPoints, PackingHorseDatNeverLosesOrDoublesAHorse) {
  test::Harness h;
  // A small stable with deleted records here and there, a large one (past the block cache) with
  // one record in eight deleted, and one of deleted records and equal (empty) names only.
  std::vector<std::vector<std::string>> stables(3);
  for (int k = 0; k < 40; ++k) {
    stables[0].push_back(k % 7 == 3 ? "*DELETED*" : "Horse " + std::to_string(40 - k));
  }
  for (int k = 0; k < 2400; ++k) {
    stables[1].push_back(k % 8 == 5 ? "*deleted*" : "Runner " + std::to_string((k * 7919) % 2400));
  }
  stables[2] = {"", "*DELETED*", "", "*DELETED*", "*DELETED*", "", "*DELETED*", "*DELETED*", ""};
  long points = 0;
  for (const auto& stable : stables) {
    const auto count = static_cast<std::int32_t>(stable.size());
    points += kill_everywhere(
        h, "horse.dat", horse_file(stable),
        [count] {
          HorseData buffer{};
          std::int32_t max_index = count;
          editor::PackHorseData(&buffer, &max_index);
        },
        [] { HowManyHorses(); });
  }
  EXPECT_GE(points, 100);
  RecordProperty("kill_points", static_cast<int>(points));
}

// The pack with cards to renumber: a kill before the new horse.dat is in place leaves the old one
// with every old card; a kill after it leaves the new one, and the next access puts every card in
// place renumbered. Either way temp/ ends as it was, without the staging directory.
TEST(KillPoints, PackingWithDayCardsLeavesOldOrNewCardsWithTheirHorseFile) {
  test::Harness h;
  std::vector<std::string> stable;
  for (int k = 0; k < 40; ++k) {
    stable.push_back(k % 7 == 3 ? "*DELETED*" : "Horse " + std::to_string(40 - k));
  }
  const std::string old_horses = horse_file(stable);
  const std::map<std::string, std::string> old_cards = cards_of(stable, 4);
  const auto prepare = [&] {
    test::write_file("horse.dat", old_horses);
    fs::create_directories("temp");
    for (const auto& [path, bytes] : old_cards) {
      test::write_file(path.c_str(), bytes);
    }
  };
  const auto pack = [&stable] {
    HorseData buffer{};
    auto max_index = static_cast<std::int32_t>(stable.size());
    editor::PackHorseData(&buffer, &max_index);
  };
  const auto cards_now = [&old_cards] {
    std::map<std::string, std::string> now;
    for (const auto& entry : old_cards) {
      now[entry.first] = test::file_bytes(entry.first.c_str());
    }
    return now;
  };
  prepare();
  const std::set<std::string> names = files_here();
  const std::set<std::string> temp_names = files_in("temp");
  EXPECT_FALSE(test::killed_at_step(kUntilTheEnd, [&] { h.run(pack); }));
  const std::string new_horses = test::file_bytes("horse.dat");
  const std::map<std::string, std::string> new_cards = cards_now();
  ASSERT_NE(new_horses, old_horses);
  ASSERT_TRUE(new_cards != old_cards) << "the pack renumbers the cards";
  const long points = test::kill_at_every_step(
      prepare, [&] { h.run(pack); },
      [&](long k) {
        h.run([] { HowManyHorses(); });
        const std::string horses = test::file_bytes("horse.dat");
        EXPECT_TRUE(horses == old_horses || horses == new_horses) << "horse.dat torn at call " << k;
        EXPECT_TRUE(cards_now() == (horses == old_horses ? old_cards : new_cards))
            << "cards that do not go with horse.dat after a kill at call " << k;
        EXPECT_EQ(files_here(), names) << "left behind by a kill at call " << k;
        EXPECT_EQ(files_in("temp"), temp_names) << "left in temp/ by a kill at call " << k;
      });
  EXPECT_GE(points, 40);
  RecordProperty("kill_points", static_cast<int>(points));
}

TEST(KillPoints, HighScoreSaveNeverLosesOrDoublesAScore) {
  test::Harness h;
  const std::int64_t now = h.calendar_time();
  const std::int64_t last_week = now - 8 * 86400;
  const hscore none{};
  std::vector<hscore> ten = {score("Top", 9000.0, now), none};
  for (int k = 0; k < 8; ++k) {
    ten.push_back(score(("Weekly " + std::to_string(k)).c_str(), 800.0 - k * 50, now));
  }
  std::vector<hscore> eleven = ten;
  eleven.push_back(score("Past The List", 1.0, now));
  std::string cut = score_file({score("Top", 9000.0, now), none, score("Test Player", 5.0, now)});
  cut += "partial";
  // Each list with the player's update that changes it: the first ever, a raise, a newcomer, a
  // drop, a newcomer too low for a full list and one who enters it, a new week, a new highest, a
  // name in another case, a damaged amount, more than ten records, and a partial record.
  struct State {
    std::string list;
    double worth;
    const char* player;
  };
  const State states[] = {
      {"", 100.0, "Test Player"},  // an empty list, as the first save finds it
      {score_file({score("Top", 900.0, now), none, score("Test Player", 50.0, now)}), 300.0,
       "Test Player"},
      {score_file({score("Top", 900.0, now), none, score("Other", 50.0, now)}), 60.0,
       "Test Player"},
      {score_file(ten), 100.0, "Weekly 2"},
      {score_file(ten), 10.0, "Test Player"},
      {score_file(ten), 780.0, "Test Player"},
      {score_file({score("Top", 900.0, last_week), none, score("Old", 50.0, last_week)}), 70.0,
       "Test Player"},
      {score_file({score("Top", 900.0, now), none, score("Test Player", 50.0, now)}), 9999.0,
       "Test Player"},
      {score_file({score("Top", 900.0, now), none, score("TEST PLAYER", 50.0, now)}), 75.0,
       "Test Player"},
      {score_file({score("Top", std::numeric_limits<double>::quiet_NaN(), now), none}), 20.0,
       "Test Player"},
      {score_file(eleven), 555.0, "Test Player"},
      {cut, 42.0, "Test Player"},
  };
  long points = 0;
  for (const State& state : states) {
    std::snprintf(PDat.Name, sizeof PDat.Name, "%s", state.player);
    const double worth = state.worth;
    points += kill_everywhere(
        h, "highscor.dat", state.list, [worth] { UpdateHighScores(worth); },
        [] {
          hscore list[kMostHighScores];
          read_high_score_file(list, "check");
        });
  }
  EXPECT_GE(points, 100);
  RecordProperty("kill_points", static_cast<int>(points));
}
