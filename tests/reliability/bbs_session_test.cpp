// The door under a BBS: a telnet caller on a socket, a caller on standard I/O, a line that drops in
// the middle of betting, and eight nodes playing at once on one data directory.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bbs_caller.h"

namespace {

namespace fs = std::filesystem;
using bbs_test::BbsCaller;
using bbs_test::LineKind;

constexpr std::size_t kPlayerSize = 57;
constexpr std::size_t kHighScoreSize = 48;
constexpr std::size_t kDaySize = 9082;

class Reliability : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("trott_rel_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    bbs_test::prepare_data_dir(dir_);
  }
  void TearDown() override {
    if (!HasFailure()) {
      fs::remove_all(dir_);
    } else {
      std::printf("kept %s\n", dir_.c_str());
    }
  }
  std::string read(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The names in player.dat after its header record.
  std::vector<std::string> player_names() const {
    const std::string file = read("player.dat");
    std::vector<std::string> names;
    for (std::size_t at = kPlayerSize; at + kPlayerSize <= file.size(); at += kPlayerSize) {
      names.emplace_back(file.c_str() + at);
    }
    return names;
  }
  fs::path dir_;
};

// The clock as the race screen shows it ("To Post Time: 03:52"), in seconds; -1 when not shown.
int shown_post_time(const BbsCaller& caller) {
  const std::string screen = caller.screen_text();
  const auto at = screen.find("To Post Time: ");
  int minutes = 0, seconds = 0;
  if (at == std::string::npos ||
      std::sscanf(screen.c_str() + at + 14, "%d:%d", &minutes, &seconds) != 2) {
    return -1;
  }
  return minutes * 60 + seconds;
}

// Answers the title and help screens until the race screen shows its clock running.
bool reach_race_screen(BbsCaller& caller) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (shown_post_time(caller) <= 0 || caller.shows("[Press Any Key!]")) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    caller.wait_for("\x01", 150);  // reads for a while
    if (caller.shows("[Press Any Key!]") || !caller.shows("To Post Time")) {
      caller.type(" ");
    }
  }
  return true;
}

TEST_F(Reliability, TelnetCallerOnASocketLogsInAndQuits) {
  BbsCaller caller(dir_, "Joe Caller", LineKind::Socket, 1);
  ASSERT_TRUE(caller.wait_for("Trottarine")) << caller.screen_text();
  // A key with IAC IAC in it (data 255) and a window-size change mid-session.
  const char keys[] = {'\xff', '\xff', '\xff', '\xfa', 31, 0, '\x84', 0, 50, '\xff', '\xf0'};
  caller.type(std::string(keys, sizeof keys));
  ASSERT_TRUE(caller.play_and_quit()) << caller.screen_text();
  EXPECT_EQ(caller.wait_exit(1000), 0);
  EXPECT_TRUE(caller.saw_telnet_command());
  EXPECT_EQ(player_names(), std::vector<std::string>{"Joe Caller"});
  const std::string log = read("door.log");
  EXPECT_NE(log.find("Session opens for Joe Caller"), std::string::npos) << log;
  EXPECT_NE(log.find("socket with telnet"), std::string::npos) << log;
  EXPECT_NE(log.find("errorlevel 0 (normal)"), std::string::npos) << log;
}

TEST_F(Reliability, StdioCallerWithDoorSysLogsInAndQuits) {
  BbsCaller caller(dir_, "ALICE WALKER", LineKind::Stdio, 2);
  ASSERT_TRUE(caller.play_and_quit()) << caller.screen_text();
  EXPECT_EQ(caller.wait_exit(1000), 0);
  EXPECT_EQ(player_names(), std::vector<std::string>{"Alice Walker"});
  EXPECT_EQ(read("door.log").find("not-the-password"), std::string::npos);
}

TEST_F(Reliability, DroppedLineWhileBettingEndsWithinASecondAndResumes) {
  std::mt19937 random(std::random_device{}());
  const LineKind kinds[] = {LineKind::Socket, LineKind::Stdio};
  for (const LineKind kind : kinds) {
    SCOPED_TRACE(kind == LineKind::Socket ? "socket" : "stdio");
    int saved = 0;
    {
      BbsCaller caller(dir_, "Betty Better", kind, 1);
      // Through the title and the first-time help to the race screen with its clock running.
      ASSERT_TRUE(reach_race_screen(caller)) << caller.screen_text();
      caller.type("b");
      // The betting menu, under its first-time help at the first visit.
      const auto menu_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (!caller.shows("Go to the Betting Window") || caller.shows("[Press Any Key!]")) {
        ASSERT_LT(std::chrono::steady_clock::now(), menu_deadline) << caller.screen_text();
        caller.wait_for("\x01", 150);
        if (caller.shows("[Press Any Key!]")) {
          caller.type(" ");
        }
      }
      if (random() % 2 == 0) {
        caller.type("b");  // into the line at the betting window
        ASSERT_TRUE(caller.wait_for("Betting Window ", 5000)) << caller.screen_text();
      }
      caller.wait_for("\x01", std::uniform_int_distribution<int>(0, 1500)(random));
      const int shown = shown_post_time(caller);
      const auto dropped = std::chrono::steady_clock::now();
      caller.hang_up();
      EXPECT_GE(caller.wait_exit(3000), 0);
      const auto took = std::chrono::steady_clock::now() - dropped;
      EXPECT_LT(took, std::chrono::milliseconds(1000));
      saved = bbs_test::day_file_post_time(dir_ / "temp/1.dat");
      EXPECT_GT(saved, 0);
      EXPECT_LE(saved, 240);
      if (shown > 0) {
        EXPECT_LE(saved, shown);
        EXPECT_GE(saved, shown - 3);  // the clock ran on for the moments before the drop
      }
    }
    BbsCaller again(dir_, "Betty Better", kind, 1);
    ASSERT_TRUE(reach_race_screen(again)) << again.screen_text();
    const int resumed = shown_post_time(again);
    EXPECT_LE(resumed, saved);
    EXPECT_GE(resumed, saved - 5);
    ASSERT_TRUE(again.play_and_quit()) << again.screen_text();
  }
  EXPECT_EQ(player_names(), std::vector<std::string>{"Betty Better"});
}

// One session per player. Ada's first session stays on the race screen, as a session orphaned by a
// BBS that missed the hang-up would; her second login on another node waits a few seconds, tells
// her she is already at the track and ends, having changed nothing. The first session's own saves
// are then the only ones, and once it has ended she gets in again at once.
TEST_F(Reliability, ASecondSessionOfOnePlayerIsRefusedWhileTheFirstPlays) {
  BbsCaller first(dir_, "Ada Twice", LineKind::Socket, 1);
  ASSERT_TRUE(reach_race_screen(first)) << first.screen_text();
  const std::string players = read("player.dat");
  {
    BbsCaller second(dir_, "Ada Twice", LineKind::Stdio, 2);
    ASSERT_TRUE(second.wait_for("Trottarine Horse Racing")) << second.screen_text();
    second.type(" ");
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(second.wait_for("already at the track on another node", 15000))
        << second.screen_text();
    EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(4500))
        << "it waited for the first session to end";
    EXPECT_TRUE(second.shows("try again in a few minutes.")) << second.screen_text();
    second.type(" ");
    EXPECT_EQ(second.wait_exit(5000), 0);
    EXPECT_FALSE(second.shows("To Post Time")) << "the second session never reached the races";
  }
  EXPECT_EQ(read("player.dat"), players) << "the second session wrote nothing";
  EXPECT_FALSE(fs::exists(dir_ / "temp/2.dat"));
  const std::string log = read("door.log");
  EXPECT_NE(log.find("Second session for Ada Twice refused: already playing (node 1 since"),
            std::string::npos)
      << log;
  ASSERT_TRUE(first.play_and_quit()) << first.screen_text();
  EXPECT_EQ(first.wait_exit(1000), 0);
  EXPECT_EQ(player_names(), std::vector<std::string>{"Ada Twice"});

  BbsCaller again(dir_, "Ada Twice", LineKind::Stdio, 2);
  ASSERT_TRUE(reach_race_screen(again)) << again.screen_text();
  ASSERT_TRUE(again.play_and_quit()) << again.screen_text();
}

// The sysop's tool writes the same bulletins as the end of a session, from highscor.dat alone.
TEST_F(Reliability, BulletinToolRewritesTheBulletins) {
  const std::string tool = std::string(TROTT_MAKE_BULLETIN) + " " + dir_.string() + " 2>/dev/null";
  // No highscor.dat yet: no one has played, which a nightly event must not report as a failure.
  EXPECT_EQ(WEXITSTATUS(std::system(tool.c_str())), 0);
  EXPECT_FALSE(fs::exists(dir_ / "highscor.asc"));
  {
    BbsCaller caller(dir_, "Hilda High", LineKind::Stdio, 1);
    ASSERT_TRUE(caller.play_and_quit()) << caller.screen_text();
  }
  const std::string plain = read("highscor.asc");
  const std::string ansi = read("highscor.ans");
  ASSERT_NE(plain.find("Hilda High"), std::string::npos);
  fs::remove(dir_ / "highscor.asc");
  fs::remove(dir_ / "highscor.ans");
  EXPECT_EQ(WEXITSTATUS(std::system(tool.c_str())), 0);
  EXPECT_EQ(read("highscor.asc"), plain);
  EXPECT_EQ(read("highscor.ans"), ansi);
}

// Eight real nodes log the same new caller in at the same moment: they all wait on the title screen
// and leave it together, and player.dat ends with one record for him. The nodes take turns at the
// one session a player may have: each plays on that record, or, when the turns before it take
// longer than its wait, is told that he is at the track already. The file already holds many
// players, so that the nodes queue for it while each one searches.
TEST_F(Reliability, EightNodesLoggingTheSameNewCallerInShareOneRecord) {
  constexpr int kNodes = 8;
  constexpr std::size_t kOthers = 20000;
  std::string players(kPlayerSize * (kOthers + 1), '\0');
  players.replace(0, 24, "Trottarine 'Lite' v1.0\r\n");
  for (std::size_t k = 1; k <= kOthers; ++k) {
    const std::string name = "Other Player " + std::to_string(k);
    players.replace(k * kPlayerSize, name.size(), name);
  }
  std::ofstream(dir_ / "player.dat", std::ios::binary) << players;
  std::vector<std::unique_ptr<BbsCaller>> callers;
  for (int node = 0; node < kNodes; ++node) {
    callers.push_back(std::make_unique<BbsCaller>(
        dir_, "Sam Newcomer", node % 2 == 0 ? LineKind::Socket : LineKind::Stdio, node + 1));
  }
  for (const auto& caller : callers) {
    ASSERT_TRUE(caller->wait_for("Trottarine Horse Racing")) << caller->screen_text();
  }
  for (const auto& caller : callers) {
    caller->type(" ");
  }
  std::vector<int> exit_codes(kNodes, -1);
  std::vector<std::thread> nodes;
  for (int node = 0; node < kNodes; ++node) {
    nodes.emplace_back([&, node] {
      if (callers[node]->play_and_quit(30000)) {
        exit_codes[node] = callers[node]->wait_exit(1000);
      }
    });
  }
  for (std::thread& t : nodes) {
    t.join();
  }
  EXPECT_EQ(exit_codes, std::vector<int>(kNodes, 0));
  int refused = 0;
  for (const auto& caller : callers) {
    refused += caller->wire().find("already at the track") != std::string::npos ? 1 : 0;
  }
  EXPECT_LT(refused, kNodes) << "some node played";
  const std::vector<std::string> names = player_names();
  ASSERT_EQ(names.size(), kOthers + 1) << "one record for the newcomer, no more";
  EXPECT_EQ(names.back(), "Sam Newcomer");
}

// Eight nodes log in, play and quit over and over for a few seconds on one data directory.
TEST_F(Reliability, EightNodesAtOnce) {
  constexpr int kNodes = 8;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  std::vector<int> sessions(kNodes, 0);
  std::vector<int> failures(kNodes, 0);
  std::vector<std::thread> nodes;
  for (int node = 0; node < kNodes; ++node) {
    nodes.emplace_back([&, node] {
      const std::string name = "Player Number " + std::to_string(node + 1);
      do {
        BbsCaller caller(dir_, name, node % 2 == 0 ? LineKind::Socket : LineKind::Stdio, node + 1);
        if (caller.play_and_quit(30000) && caller.wait_exit(1000) == 0) {
          ++sessions[node];
        } else {
          ++failures[node];
        }
      } while (std::chrono::steady_clock::now() < until);
    });
  }
  for (std::thread& t : nodes) {
    t.join();
  }
  for (int node = 0; node < kNodes; ++node) {
    EXPECT_GE(sessions[node], 1) << "node " << node + 1;
    EXPECT_EQ(failures[node], 0) << "node " << node + 1;
  }
  const std::string players = read("player.dat");
  EXPECT_EQ(players.size() % kPlayerSize, 0u);
  const std::vector<std::string> names = player_names();
  EXPECT_EQ(names.size(), static_cast<std::size_t>(kNodes));
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
  EXPECT_EQ(read("highscor.dat").size() % kHighScoreSize, 0u);
  EXPECT_EQ(read("horse.dat").size() % 190, 0u);
  for (std::size_t record = 1; record <= names.size(); ++record) {
    EXPECT_EQ(fs::file_size(dir_ / "temp" / (std::to_string(record) + ".dat")), kDaySize);
  }
  for (const auto& entry : fs::directory_iterator(dir_ / "temp")) {
    if (entry.path().extension() == ".dat") {
      EXPECT_EQ(entry.file_size(), kDaySize) << entry.path();
    }
  }
}

}  // namespace
