// Holds on players' names: the file name a name becomes, one holder at a time across processes, the
// hold dying with its process, the list of who is online, and a session keeping its hold until its
// exit processing has run its saves.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data_files.h"
#include "door.h"
#include "support/harness.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> names_online() {
  std::vector<std::string> names;
  for (const door::PlayerOnline& player : door::players_online()) {
    names.push_back(player.name);
  }
  return names;
}

}  // namespace

// No byte of a name reaches a path as it is: every name stays one file in the hold directory.
TEST(PlayerHold, NamesAreEncodedIntoOneSafeFileName) {
  struct Case {
    std::string name;
    std::string file;
  };
  const Case cases[] = {
      {"Amy", "Amy.hold"},        {"Amy Walker", "Amy%20Walker.hold"},
      {"amy", "amy.hold"},        {"../../etc/passwd", "%2E%2E%2F%2E%2E%2Fetc%2Fpasswd.hold"},
      {"..", "%2E%2E.hold"},      {"", ".hold"},
      {"100%", "100%25.hold"},    {"\x1b[2J\a", "%1B%5B2J%07.hold"},
      {"Jos\xe9", "Jos%E9.hold"}, {"a-b_c", "a-b_c.hold"},
  };
  test::Harness h;
  for (const Case& c : cases) {
    EXPECT_EQ(door::hold_file_name(c.name), c.file) << c.name;
    door::HoldResult result = door::HoldResult::Failed;
    door::PlayerHold hold = door::PlayerHold::take(c.name, door::HoldKind::Playing, 0, &result);
    ASSERT_EQ(result, door::HoldResult::Held) << c.name;
    EXPECT_TRUE(fs::exists(fs::path(door::kHoldDirectory) / c.file)) << c.name;
    EXPECT_EQ(names_online(), std::vector<std::string>{c.name}) << "read back from the file name";
  }
  EXPECT_TRUE(names_online().empty());
  EXPECT_TRUE(fs::is_empty(door::kHoldDirectory)) << "every hold removed its file";
  EXPECT_FALSE(fs::exists("etc"));
  EXPECT_FALSE(fs::exists("temp/etc"));
}

// One holder at a time, across processes; the hold dies with the process that had it, and a
// different name (letter case counts) is another player.
TEST(PlayerHold, OneHolderAtATimeAndTheHoldDiesWithItsProcess) {
  test::Harness h;
  const std::int64_t started_s = h.calendar_time();
  test::PlayerElsewhere other("Amy", 3);
  door::HoldResult result = door::HoldResult::Held;
  const std::int64_t start_ms = h.now_ms();
  door::PlayerHold refused = door::PlayerHold::take("Amy", door::HoldKind::Playing, 2000, &result);
  EXPECT_EQ(result, door::HoldResult::Busy);
  EXPECT_FALSE(refused);
  EXPECT_GE(h.now_ms() - start_ms, 2000) << "it waited for the other node first";
  door::PlayerHold other_case = door::PlayerHold::take("AMY", door::HoldKind::Playing, 0, &result);
  EXPECT_EQ(result, door::HoldResult::Held);

  const std::vector<door::PlayerOnline> online = door::players_online();
  ASSERT_EQ(online.size(), 2u);
  EXPECT_EQ(online[0].name, "AMY");
  EXPECT_TRUE(online[0].is_this_process);
  EXPECT_EQ(online[1].name, "Amy");
  EXPECT_EQ(online[1].node, 7);
  EXPECT_EQ(online[1].pid, other.pid());
  EXPECT_EQ(online[1].record, 3u);
  EXPECT_EQ(online[1].kind, door::HoldKind::Playing);
  EXPECT_EQ(online[1].since_s, started_s);
  EXPECT_FALSE(online[1].is_this_process);

  other.leave();  // SIGKILL: no release, the file stays
  EXPECT_TRUE(fs::exists(fs::path(door::kHoldDirectory) / "Amy.hold"));
  EXPECT_EQ(names_online(), std::vector<std::string>{"AMY"}) << "a killed holder is offline";
  door::PlayerHold taken = door::PlayerHold::take("Amy", door::HoldKind::Maintenance, 0, &result);
  EXPECT_EQ(result, door::HoldResult::Held);
  EXPECT_EQ(door::players_online()[1].kind, door::HoldKind::Maintenance);
}

// A holder that lets go while another waits: the waiter gets the name within its wait.
TEST(PlayerHold, AWaiterGetsTheNameWhenTheHolderLeaves) {
  test::Harness h;
  h.set_real_sleeps(true);
  test::PlayerElsewhere other("Amy");
  other.leave_after_ms(300);
  door::HoldResult result = door::HoldResult::Failed;
  door::PlayerHold hold = door::PlayerHold::take("Amy", door::HoldKind::Playing, 5000, &result);
  EXPECT_EQ(result, door::HoldResult::Held);
}

// The session keeps its hold through its exit processing, so that its saves are done before
// another node can let the player in.
TEST(PlayerHold, TheSessionKeepsItsHoldUntilItsSavesAreDone) {
  test::Harness h;
  static std::vector<std::string> online_at_exit;
  online_at_exit.clear();
  od_control.od_before_exit = [] { online_at_exit = names_online(); };
  EXPECT_EQ(h.run([] {
    ASSERT_EQ(door::hold_player_for_session("Amy", 0), door::HoldResult::Held);
    EXPECT_EQ(door::hold_player_for_session("Amy", 0), door::HoldResult::Held) << "already its own";
    door::note_session_record("Amy", 12);
    ASSERT_EQ(door::players_online().size(), 1u);
    EXPECT_EQ(door::players_online()[0].record, 12u);
  }),
            -1);
  EXPECT_EQ(online_at_exit, std::vector<std::string>{"Amy"});
  EXPECT_TRUE(names_online().empty());
  EXPECT_FALSE(fs::exists(fs::path(door::kHoldDirectory) / "Amy.hold"));
}

// A hold directory that cannot be made is a failure with its reason, not "someone else holds it".
TEST(PlayerHold, AHoldThatCannotBeMadeFails) {
  test::Harness h;
  test::write_file("temp", "a file where the directory should be");
  door::HoldResult result = door::HoldResult::Held;
  door::FileFault why = door::FileFault::None;
  door::PlayerHold hold =
      door::PlayerHold::take("Amy", door::HoldKind::Playing, 1000, &result, &why);
  EXPECT_EQ(result, door::HoldResult::Failed);
  EXPECT_NE(why, door::FileFault::None);
  EXPECT_FALSE(hold);
}
