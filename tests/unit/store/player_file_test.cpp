// Login: player.dat created with its header, callers found by exact name or appended, and nodes
// adding players at the same moment getting different record numbers.
#include "store/player_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/file_time.h"
#include "data_files.h"
#include "door.h"
#include "store/state.h"
#include "support/harness.h"

using namespace game;

namespace {

using test::file_bytes;

PlayerData stored(std::uint32_t number) {
  PlayerData record{};
  const std::string bytes = file_bytes("player.dat");
  if (bytes.size() >= (number + 1) * sizeof record) {
    std::memcpy(&record, bytes.data() + number * sizeof record, sizeof record);
  }
  return record;
}

// Logs name in and returns the record number it got.
std::uint32_t login(test::Harness& h, const char* name) {
  std::snprintf(od_control.user_name, sizeof od_control.user_name, "%s", name);
  record_number = 0;
  EXPECT_EQ(h.run([] { ProcessPlayerDat(); }), -1) << name;
  return record_number;
}

}  // namespace

TEST(PlayerFile, FirstLoginCreatesHeaderAndPlayer) {
  test::Harness h;
  EXPECT_EQ(login(h, "Jane Doe"), 1u);
  const std::string bytes = file_bytes("player.dat");
  ASSERT_EQ(bytes.size(), 114u);
  EXPECT_EQ(bytes.substr(0, 24), "Trottarine 'Lite' v1.0\r\n");
  EXPECT_EQ(bytes.substr(24, 33), std::string(33, '\0'));
  const PlayerData player = stored(1);
  EXPECT_STREQ(player.Name, "Jane Doe");
  EXPECT_EQ(player.CashOnHand, 0.0);
  EXPECT_EQ(player.TotalDebt, 0.0);
  EXPECT_EQ(player.NewbieHelp, 0);
  door::LocalTime long_ago;
  long_ago.year = 1996;
  long_ago.month = 1;
  long_ago.day = 1;
  EXPECT_EQ(calendar_from_file(player.LastTimePlayed), door::from_local(long_ago));
  EXPECT_EQ(std::memcmp(&PDat, &player, sizeof player), 0);
}

TEST(PlayerFile, FindsByExactNameAndAppendsOthers) {
  test::Harness h;
  EXPECT_EQ(login(h, "Alice"), 1u);
  EXPECT_EQ(login(h, "Bob"), 2u);
  EXPECT_EQ(login(h, "Carol"), 3u);
  EXPECT_EQ(login(h, "Bob"), 2u);
  EXPECT_EQ(login(h, "bob"), 4u) << "letter case counts";
  EXPECT_EQ(file_bytes("player.dat").size(), 285u);
  const std::string longest(35, 'L');
  EXPECT_EQ(login(h, longest.c_str()), 5u);
  EXPECT_EQ(login(h, longest.c_str()), 5u);
  EXPECT_EQ(stored(5).Name[35], '\0');
}

TEST(PlayerFile, LoadsTheStoredRecord) {
  test::Harness h;
  login(h, "Saver");
  PDat.CashOnHand = 4321.25;
  PDat.NewbieHelp = 0x21;
  std::FILE* file = std::fopen("player.dat", "rb+");
  std::fseek(file, 57, SEEK_SET);
  std::fwrite(&PDat, sizeof PDat, 1, file);
  std::fclose(file);
  PDat = PlayerData{};
  EXPECT_EQ(login(h, "Saver"), 1u);
  EXPECT_EQ(PDat.CashOnHand, 4321.25);
  EXPECT_EQ(PDat.NewbieHelp, 0x21);
}

TEST(PlayerFile, DeletedPlayerComesBackAsANewOne) {
  test::Harness h;
  login(h, "Gone");
  login(h, "Stays");
  std::FILE* file = std::fopen("player.dat", "rb+");
  std::fseek(file, 57, SEEK_SET);
  std::fwrite("*DELETED*", 10, 1, file);
  std::fclose(file);
  EXPECT_EQ(login(h, "Gone"), 3u);
  EXPECT_EQ(login(h, "*DELETED*"), 1u) << "a caller of that very name is no reason to fail";
}

TEST(PlayerFile, DamagedFilesAreHandledSafely) {
  // A partial last record is never matched and is written over by the next new player.
  {
    test::Harness h;
    login(h, "Whole");
    std::FILE* file = std::fopen("player.dat", "ab");
    std::fwrite("Cut", 4, 1, file);  // "Cut" and its terminator, the rest of the record missing
    std::fclose(file);
    EXPECT_EQ(login(h, "Cut"), 2u);
    EXPECT_EQ(file_bytes("player.dat").size(), 171u);
    EXPECT_EQ(login(h, "Cut"), 2u);
  }
  // A name field without a terminator matches nobody, and an empty caller name matches only an
  // empty stored name, never what lies past the end of the file.
  {
    test::Harness h;
    login(h, "First");
    std::FILE* file = std::fopen("player.dat", "rb+");
    std::fseek(file, 57, SEEK_SET);
    std::fwrite(std::string(36, 'F').c_str(), 36, 1, file);
    std::fclose(file);
    EXPECT_EQ(login(h, std::string(35, 'F').c_str()), 2u);
    EXPECT_EQ(login(h, ""), 3u);
    EXPECT_EQ(login(h, ""), 3u);
  }
  // A player.dat that lost its header (empty) gets it back before the first player.
  {
    test::Harness h;
    std::fclose(std::fopen("player.dat", "wb"));
    EXPECT_EQ(login(h, "Early"), 1u);
    EXPECT_EQ(file_bytes("player.dat").substr(0, 22), "Trottarine 'Lite' v1.0");
  }
}

TEST(PlayerFile, NodesAddingAtOnceGetDifferentNumbers) {
  test::Harness h;
  login(h, "Already Here");
  h.set_real_sleeps(true);  // a node waiting for another really waits, a few milliseconds at most
  constexpr int kNodes = 6;
  pid_t children[kNodes];
  for (int k = 0; k < kNodes; ++k) {
    children[k] = fork();
    if (children[k] == 0) {
      // Each child is another node: it logs its own caller in and reports the record number.
      std::snprintf(od_control.user_name, sizeof od_control.user_name, "Node %d", k);
      h.run([] { ProcessPlayerDat(); });
      _exit(static_cast<int>(record_number));
    }
  }
  bool number_taken[kNodes + 2] = {};
  for (int k = 0; k < kNodes; ++k) {
    int status = 0;
    waitpid(children[k], &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    const int number = WEXITSTATUS(status);
    ASSERT_GE(number, 2);
    ASSERT_LE(number, kNodes + 1);
    EXPECT_FALSE(number_taken[number]) << "two nodes got record " << number;
    number_taken[number] = true;
    EXPECT_EQ(std::string(stored(static_cast<std::uint32_t>(number)).Name),
              "Node " + std::to_string(k));
  }
  EXPECT_EQ(file_bytes("player.dat").size(), 57u * (kNodes + 2));
}

// Eight nodes log the same new caller in at the same moment, three times over: each time one record
// is added, and every node ends up on it.
TEST(PlayerFile, NodesLoggingTheSameNewCallerInShareOneRecord) {
  test::Harness h;
  login(h, "Already Here");
  h.set_real_sleeps(true);
  constexpr int kNodes = 8;
  for (int round = 0; round < 3; ++round) {
    const std::string name = "Newcomer " + std::to_string(round);
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    pid_t children[kNodes];
    for (pid_t& child : children) {
      child = fork();
      if (child == 0) {
        char go = 0;
        (void)!read(start[0], &go, 1);  // every node starts when the last one is ready
        std::snprintf(od_control.user_name, sizeof od_control.user_name, "%s", name.c_str());
        h.run([] { ProcessPlayerDat(); });
        _exit(static_cast<int>(record_number));
      }
    }
    ASSERT_EQ(write(start[1], std::string(kNodes, 'x').data(), kNodes), kNodes);
    close(start[0]);
    close(start[1]);
    const auto expected = static_cast<std::uint32_t>(round + 2);
    for (const pid_t child : children) {
      int status = 0;
      waitpid(child, &status, 0);
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(static_cast<std::uint32_t>(WEXITSTATUS(status)), expected) << name;
    }
    EXPECT_EQ(file_bytes("player.dat").size(), 57u * (expected + 1)) << name;
    EXPECT_EQ(std::string(stored(expected).Name), name);
  }
}

// One session per player: while Amy plays on another node, a second login of hers waits, then
// tells her so and ends, having read and written nothing; the log says why. The same login goes
// through when the other session ends within the wait.
TEST(PlayerFile, ASecondSessionOfAPlayerIsRefusedAndChangesNothing) {
  test::Harness h;
  login(h, "Amy");
  const std::string players = file_bytes("player.dat");
  od_control.od_logfile_disable = false;
  {
    test::PlayerElsewhere other("Amy", 1);
    std::snprintf(od_control.user_name, sizeof od_control.user_name, "Amy");
    record_number = 0;
    const std::int64_t start_ms = h.now_ms();
    EXPECT_EQ(h.run([] { ProcessPlayerDat(); }), 0);
    EXPECT_GE(h.now_ms() - start_ms, 5000) << "it waited a few seconds first";
    EXPECT_NE(h.wire().find("You are already at the track on another node;"), std::string::npos);
    EXPECT_NE(h.wire().find("try again in a few minutes."), std::string::npos);
    EXPECT_EQ(record_number, 0u);
    EXPECT_EQ(file_bytes("player.dat"), players);
    EXPECT_FALSE(std::filesystem::exists("temp/1.dat"));
    const std::string log = file_bytes("door.log");
    EXPECT_NE(log.find("Second session for Amy refused: already playing (node 7 since "),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Session ends for Amy, errorlevel 0"), std::string::npos) << log;
  }
  h.new_session("Amy");
  h.set_real_sleeps(true);
  test::PlayerElsewhere other("Amy", 1);
  other.leave_after_ms(300);
  EXPECT_EQ(login(h, "Amy"), 1u) << "the other session ended within the wait";
}
