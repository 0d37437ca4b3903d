// The starter stable: the names shipped in data/ and the tool that turns them into a horse.dat.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "data_files.h"
#include "store/records.h"

using namespace game;

namespace {

// Three levels up from tests/unit/tools is the top of the source tree, so data/ is found from any
// working directory as long as the compiler was given an absolute path to this source.
const std::filesystem::path kSource =
    std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "..";

// Blank lines are skipped. An unreadable list gives no names, which the minimum count in the first
// test catches.
std::vector<std::string> shipped_names() {
  std::vector<std::string> names;
  std::ifstream in(kSource / "data" / "horse_names.txt");
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) {
      names.push_back(line);
    }
  }
  return names;
}

// Keeps whole records only: a partial one at the end is dropped without notice, so the file's size
// has to be checked separately. A missing file gives an empty stable.
std::vector<HorseData> read_stable(const std::filesystem::path& path) {
  std::vector<HorseData> horses;
  if (std::FILE* in = std::fopen(path.c_str(), "rb")) {
    HorseData horse;
    while (std::fread(&horse, sizeof horse, 1, in) == 1) {
      horses.push_back(horse);
    }
    std::fclose(in);
  }
  return horses;
}

// Returns the status from the shell, which is 0 only on success; other values are not the tool's
// plain exit code, so callers compare with 0 alone. The arguments reach the shell unquoted, so
// paths must hold no spaces.
int make_stable(const std::string& arguments) {
  return std::system(
      (std::string(TROTT_MAKE_STABLE) + " " + arguments + " >/dev/null 2>&1").c_str());
}

}  // namespace

TEST(MakeStable, ShippedNamesAreEnoughAndFit) {
  const auto names = shipped_names();
  EXPECT_GE(names.size(), 48u);
  std::set<std::string> distinct;
  for (const std::string& name : names) {
    EXPECT_LE(name.size(), 31u) << name;
    // std::getline removes only the newline, so a list saved with CRLF line ends would leave a
    // carriage return at the end of each name.
    EXPECT_EQ(name.find('\r'), std::string::npos) << name;
    EXPECT_TRUE(distinct.insert(name).second) << name << " is listed twice";
  }
}

TEST(MakeStable, WritesOneFreshHorsePerName) {
  const auto dir = std::filesystem::temp_directory_path() / "trott_make_stable_test";
  // Files left by an interrupted run would make the first call fail, since without --force the
  // tool refuses a file that exists.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const auto names_path = (kSource / "data" / "horse_names.txt").string();
  const auto first = (dir / "first.dat").string();
  const auto second = (dir / "second.dat").string();
  ASSERT_EQ(make_stable("--seed 7 " + names_path + " " + first), 0);
  ASSERT_EQ(make_stable("--seed 7 " + names_path + " " + second), 0);
  const auto horses = read_stable(first);
  const auto names = shipped_names();
  // Must stop the test on a mismatch, because the loop below uses one index for both lists.
  ASSERT_EQ(horses.size(), names.size());
  EXPECT_EQ(std::filesystem::file_size(first), names.size() * sizeof(HorseData));
  std::set<std::int32_t> speeds;
  for (std::size_t k = 0; k < horses.size(); ++k) {
    EXPECT_EQ(std::string(horses[k].Name), names[k]);
    for (const std::int32_t factor :
         {horses[k].Factor_Speed, horses[k].Factor_Constitution, horses[k].Factor_Endurance,
          horses[k].Factor_Raining, horses[k].Factor_Mud, horses[k].Factor_Normal,
          horses[k].Factor_Dry}) {
      EXPECT_GE(factor, 0);
      EXPECT_LE(factor, 100);
    }
    speeds.insert(std::int32_t{horses[k].Factor_Speed});
    const HorseHistoricalData empty{};
    for (const auto& race : horses[k].HorseHistory) {
      // Compared byte by byte with a zeroed record, so a stray value in any field of the history
      // shows.
      EXPECT_EQ(std::memcmp(&race, &empty, sizeof race), 0);
    }
  }
  EXPECT_GT(speeds.size(), 10u) << "the factors are drawn, not fixed";
  EXPECT_EQ(std::filesystem::file_size(second), std::filesystem::file_size(first));
  EXPECT_EQ(
      std::memcmp(read_stable(second).data(), horses.data(), horses.size() * sizeof(HorseData)), 0)
      << "the same seed gives the same stable";
  // first.dat is still there from above, so the same target is refused without --force and then
  // accepted with it.
  EXPECT_NE(make_stable(names_path + " " + first), 0) << "an existing stable is not overwritten";
  EXPECT_EQ(make_stable("--force --seed 8 " + names_path + " " + first), 0);
  std::filesystem::remove_all(dir);
}

// A stable replaced with --force while a node holds horse.dat is refused, and the held file keeps
// every byte; once the node lets go it is replaced whole.
TEST(MakeStable, ForceNeverRewritesAStableANodeHolds) {
  // A directory of its own, so that neither test's clean-up removes the other's files.
  const auto dir = std::filesystem::temp_directory_path() / "trott_make_stable_held_test";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const auto names_path = (kSource / "data" / "horse_names.txt").string();
  const auto stable = (dir / "horse.dat").string();
  ASSERT_EQ(make_stable("--seed 7 " + names_path + " " + stable), 0);
  const std::string before = test::file_bytes(stable.c_str());
  {
    test::Holder node(stable.c_str(), test::Release::Never);
    EXPECT_NE(make_stable("--force --seed 8 " + names_path + " " + stable), 0);
    EXPECT_EQ(test::file_bytes(stable.c_str()), before);
  }
  EXPECT_EQ(make_stable("--force --seed 8 " + names_path + " " + stable), 0);
  const std::string after = test::file_bytes(stable.c_str());
  // The same list gives the same number of fixed-size records, so the sizes must match; seed 8 in
  // place of 7 draws other factors, so differing bytes show that the stable really was replaced.
  EXPECT_EQ(after.size(), before.size());
  EXPECT_NE(after, before);
  EXPECT_FALSE(std::filesystem::exists(stable + ".tmp"));
  std::filesystem::remove_all(dir);
}
