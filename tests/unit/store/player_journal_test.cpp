// The player's journal: a change made whole, a journal cut short at every length dropped, a
// complete one replayed (twice to the same result), journals that speak of another record or
// player or of a path outside the door directory refused, a week's high-score entry kept out of the
// next week, a session ending inside a commit, and full disks before and after the journal is
// written.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "data_files.h"
#include "door.h"
#include "store/day.h"
#include "store/player_file.h"
#include "store/player_journal.h"
#include "store/record_files.h"
#include "store/records.h"
#include "store/state.h"
#include "support/harness.h"

using namespace game;
namespace fs = std::filesystem;

namespace {

PlayerData player(const char* name, double cash) {
  PlayerData p{};
  std::snprintf(p.Name, sizeof p.Name, "%s", name);
  p.CashOnHand = cash;
  return p;
}

// player.dat holding its header, "Test Player" (record 1) and "Other One" (record 2); a ticket
// file of one record and a progress file beside it.
void write_files() {
  fs::remove_all("temp");
  PlayerData header{};
  std::memcpy(header.Name, "Trottarine 'Lite' v1.0\r\n", 24);
  test::write_records<PlayerData>("player.dat",
                                  {header, player("Test Player", 100.0), player("Other One", 7.0)});
  fs::create_directories("temp");
  test::write_file("temp/1.bet", std::string(sizeof(Bet), 'a'));
  test::write_file("temp/1.pay", "old progress");
}

// The change the tests commit or leave in a journal: the player's cash, a ticket appended, a new
// file, the progress file removed.
void stage(PlayerChange& change) {
  change.save_player(player("Test Player", 80.0));
  const std::string ticket(sizeof(Bet), 'b');
  change.append("temp/1.bet", ticket.data(), ticket.size(), "SaveTicket");
  change.replace("temp/1.dbl", "carried", 7, "SaveTicket");
  change.remove("temp/1.pay");
}

std::map<std::string, std::string> files_now() {
  std::map<std::string, std::string> files;
  for (const char* dir : {".", "temp"}) {
    for (const auto& entry : fs::directory_iterator(dir)) {
      const std::string name = entry.path().lexically_normal().generic_string();
      if (entry.is_regular_file() && name != "door.log") {
        files[name] = test::file_bytes(name.c_str());
      }
    }
  }
  return files;
}

// Runs commit and returns the journal it wrote, as it stood just before the commit removed it.
std::string journal_written_by(test::Harness& h, const std::string& path,
                               const std::function<void()>& commit) {
  std::string journal;
  test::FaultPlan plan([&](door::FileStep step, const std::string& at) {
    if (step == door::FileStep::Remove && at == path && journal.empty()) {
      journal = test::file_bytes(path.c_str());
    }
    return door::FileFault::None;
  });
  h.run(commit);
  return journal;
}

// The journal the change leaves when its commit is killed just before it removes the journal, and
// the files as the finished commit leaves them.
std::string journal_of_finished_change(test::Harness& h,
                                       std::map<std::string, std::string>* after) {
  write_files();
  h.run([] {
    PlayerChange change(1);
    stage(change);
    change.commit("test");
  });
  *after = files_now();
  write_files();
  return journal_written_by(h, "temp/1.jnl", [] {
    PlayerChange change(1);
    stage(change);
    change.commit("test");
  });
}

}  // namespace

TEST(PlayerJournal, CommitMakesEveryStepAndLeavesNoJournal) {
  test::Harness h;
  write_files();
  h.run([] {
    PlayerChange change(1);
    EXPECT_TRUE(change.empty());
    stage(change);
    EXPECT_FALSE(change.empty());
    change.commit("test");
  });
  const auto players = test::read_records<PlayerData>("player.dat");
  ASSERT_EQ(players.size(), 3u);
  EXPECT_EQ(+players[1].CashOnHand, 80.0);
  EXPECT_EQ(+players[2].CashOnHand, 7.0) << "the other player is untouched";
  EXPECT_EQ(test::file_bytes("temp/1.bet"),
            std::string(sizeof(Bet), 'a') + std::string(sizeof(Bet), 'b'));
  EXPECT_EQ(test::file_bytes("temp/1.dbl"), "carried");
  EXPECT_FALSE(fs::exists("temp/1.pay"));
  EXPECT_FALSE(fs::exists("temp/1.jnl"));
  EXPECT_EQ(player_journal_records(), std::vector<std::uint32_t>{});
}

// A partial record at the end of a ticket file (a crash of an old version) is written over.
TEST(PlayerJournal, AppendGoesAfterTheLastWholeRecord) {
  test::Harness h;
  write_files();
  test::write_file("temp/1.bet", std::string(sizeof(Bet), 'a') + "cut");
  h.run([] {
    PlayerChange change(1);
    const std::string ticket(sizeof(Bet), 'b');
    change.append("temp/1.bet", ticket.data(), ticket.size(), "SaveTicket");
    change.append("temp/1.bet", ticket.data(), ticket.size(), "SaveTicket");
    change.commit("test");
  });
  EXPECT_EQ(test::file_bytes("temp/1.bet"),
            std::string(sizeof(Bet), 'a') + std::string(2 * sizeof(Bet), 'b'));
}

// The journal cut short at every length is dropped and changes nothing; whole, it is replayed, and
// replayed again it leaves the same files.
TEST(PlayerJournal, TornJournalsAreDroppedAndWholeOnesReplayedOnce) {
  test::Harness h;
  std::map<std::string, std::string> after;
  const std::string journal = journal_of_finished_change(h, &after);
  ASSERT_GT(journal.size(), 100u);
  for (std::size_t length = 0; length < journal.size(); length += (length < 64 ? 1 : 37)) {
    SCOPED_TRACE(length);
    write_files();
    const auto before = files_now();
    test::write_file("temp/1.jnl", journal.substr(0, length));
    JournalState found = JournalState::None;
    h.run([&found] { found = recover_player_journal(1); });
    EXPECT_EQ(found, JournalState::Torn);
    EXPECT_TRUE(files_now() == before);
  }
  write_files();
  test::write_file("temp/1.jnl", journal);
  EXPECT_EQ(peek_player_journal(1), JournalState::Complete);
  EXPECT_EQ(player_journal_records(), std::vector<std::uint32_t>{1});
  JournalState found = JournalState::None;
  od_control.od_logfile_disable = false;
  h.run([&found] { found = recover_player_journal(1); });
  EXPECT_EQ(found, JournalState::Complete);
  EXPECT_TRUE(files_now() == after);
  EXPECT_NE(test::file_bytes("door.log").find("Journal temp/1.jnl: a change broken off (test)"),
            std::string::npos);
  test::write_file("temp/1.jnl", journal);  // a replay that was itself cut off before the removal
  h.run([] { recover_player_journal(1); });
  EXPECT_TRUE(files_now() == after);
}

// A whole journal is still refused when it cannot be about this player: another record's, one
// whose player record now holds someone else, one with a step outside the door directory or a
// flipped byte. Nothing is changed and the journal goes.
TEST(PlayerJournal, JournalsAboutSomeoneElseAreRefused) {
  test::Harness h;
  std::map<std::string, std::string> after;
  const std::string journal = journal_of_finished_change(h, &after);
  std::string outside = journal;
  const std::size_t at = outside.find("temp/1.dbl");
  ASSERT_NE(at, std::string::npos);
  outside.replace(at, 10, "../../x.db");  // sealed again below
  const auto reseal = [](std::string bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (std::size_t k = 0; k + 8 < bytes.size(); ++k) {
      hash ^= static_cast<unsigned char>(bytes[k]);
      hash *= 0x100000001b3ULL;
    }
    std::memcpy(bytes.data() + bytes.size() - 8, &hash, 8);
    return bytes;
  };
  std::string flipped = journal;
  flipped[flipped.size() / 2] ^= 0x20;
  struct Case {
    const char* name;
    std::string bytes;
    std::uint32_t record;
    bool renamed;  // record 1 holds another name by now
  };
  const Case cases[] = {
      {"another record's", journal, 2, false},
      {"the record holds someone else", journal, 1, true},
      {"a path outside", reseal(outside), 1, false},
      {"a flipped byte", flipped, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_files();
    if (c.renamed) {
      PlayerData header{};
      test::write_records<PlayerData>("player.dat", {header, player("Zed", 100.0)});
    }
    const auto before = files_now();
    const std::string path = player_journal_path(c.record);
    test::write_file(path.c_str(), c.bytes);
    JournalState found = JournalState::None;
    h.run([&] { found = recover_player_journal(c.record); });
    EXPECT_EQ(found, JournalState::Torn);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(files_now() == before);
    EXPECT_FALSE(fs::exists("../x.db"));
  }
}

// A high-score entry replayed after its week is over is left out; within the week it goes in.
TEST(PlayerJournal, HighScoreEntryIsReplayedOnlyInItsWeek) {
  for (const bool next_week : {false, true}) {
    SCOPED_TRACE(next_week ? "next week" : "same week");
    test::Harness h;
    write_files();
    std::snprintf(PDat.Name, sizeof PDat.Name, "Test Player");
    const std::string journal = journal_written_by(h, "temp/1.jnl", [] {
      PlayerChange change(1);
      hscore entry{};
      std::snprintf(entry.Name, sizeof entry.Name, "Test Player");
      entry.LastTimePlayed = static_cast<std::int32_t>(door::calendar_now_s());
      entry.NetWorth = 321.0;
      change.merge_high_score(entry);
      change.commit("test");
    });
    fs::remove("highscor.dat");
    test::write_file("temp/1.jnl", journal);
    if (next_week) {
      h.set_calendar_time(h.calendar_time() + 7 * 86400);
    }
    h.run([] { recover_player_journal(1); });
    EXPECT_EQ(fs::exists("highscor.dat"), !next_week);
  }
}

// The line drops inside a purchase's commit: the session-end hook, run there, saves nothing of its
// own, and the next login finds the purchase whole.
TEST(PlayerJournal, SessionEndingInsideACommitLeavesTheChangeWhole) {
  test::Harness h;
  write_files();
  record_number = 1;
  std::snprintf(DayDatPath, sizeof DayDatPath, "temp/1.dat");
  test::write_file("temp/1.dat", std::string(sizeof(DayData), '\0'));
  PDat = player("Test Player", 100.0);
  od_control.od_before_exit = [] {
    PlayerChange change(record_number);
    PDat.CashOnHand = 12345.0;  // what a save of the memory would write
    change.save_player(PDat);
    change.commit("hook");
  };
  bool hook_ran = false;
  test::FaultPlan plan([&](door::FileStep step, const std::string& path) {
    if (step == door::FileStep::OpenToWrite && path == "temp/1.dbl" && !hook_ran) {
      hook_ran = true;
      od_exit(1, FALSE);  // as a lost carrier found by the open's service of the door
    }
    return door::FileFault::None;
  });
  h.run([] {
    PlayerChange change(1);
    stage(change);
    change.commit("test");
  });
  ASSERT_TRUE(hook_ran);
  EXPECT_TRUE(fs::exists("temp/1.jnl")) << "the change was cut off";
  od_control.od_before_exit = nullptr;
  h.new_session();
  h.run([] { ProcessPlayerDat(); });
  EXPECT_EQ(PDat.CashOnHand, 80.0);
  EXPECT_EQ(test::file_bytes("temp/1.dbl"), "carried");
  EXPECT_FALSE(fs::exists("temp/1.pay"));
  EXPECT_FALSE(fs::exists("temp/1.jnl"));
}

// A full disk: while the journal is written nothing is changed and no journal is left; at a file
// after it, the journal stays and the next login completes the change.
TEST(PlayerJournal, FullDiskBeforeOrAfterTheJournal) {
  for (const char* failing : {"temp/1.jnl", "temp/1.bet"}) {
    SCOPED_TRACE(failing);
    test::Harness h;
    std::map<std::string, std::string> after;
    {
      write_files();
      h.run([] {
        PlayerChange change(1);
        stage(change);
        change.commit("test");
      });
      after = files_now();
    }
    write_files();
    const auto before = files_now();
    int code = 0;
    {
      test::FaultPlan plan([failing](door::FileStep step, const std::string& path) {
        return step == door::FileStep::Write && path == failing ? door::FileFault::NoSpace
                                                                : door::FileFault::None;
      });
      code = h.run([] {
        PlayerChange change(1);
        stage(change);
        change.commit("test");
      });
    }
    EXPECT_EQ(code, 3);
    EXPECT_TRUE(h.screen_shows("(the disk is full)"));
    const bool journal_written = std::string(failing) != "temp/1.jnl";
    EXPECT_EQ(fs::exists("temp/1.jnl"), journal_written);
    if (!journal_written) {
      EXPECT_TRUE(files_now() == before);
      continue;
    }
    h.new_session();
    h.run([] { ProcessPlayerDat(); });
    EXPECT_TRUE(files_now() == after);
  }
}

// A change of several players' files waits in temp/players.jnl; the login makes it whole before it
// looks for the caller, whose record it may have moved.
TEST(PlayerJournal, ChangeOfSeveralPlayersIsReplayedBeforeTheLoginLooksForTheCaller) {
  test::Harness h;
  write_files();
  const std::string journal = journal_written_by(h, "temp/players.jnl", [] {
    // Records 1 and 2 swap places, and their ticket files with them.
    PlayerChange change(kSeveralPlayers);
    const PlayerData other = player("Other One", 7.0);
    const PlayerData me = player("Test Player", 100.0);
    change.write("player.dat", sizeof(PlayerData), &other, sizeof other, "sort");
    change.write("player.dat", 2 * sizeof(PlayerData), &me, sizeof me, "sort");
    change.replace("temp/2.bet", "mine", 4, "sort");
    change.remove("temp/1.bet");
    change.commit("sort");
  });
  write_files();
  test::write_file("temp/players.jnl", journal);
  EXPECT_EQ(player_journal_records(), std::vector<std::uint32_t>{kSeveralPlayers});
  h.run([] { ProcessPlayerDat(); });
  EXPECT_EQ(record_number, 2u);
  EXPECT_EQ(PDat.CashOnHand, 100.0);
  EXPECT_EQ(test::file_bytes("temp/2.bet"), "mine");
  EXPECT_FALSE(fs::exists("temp/players.jnl"));
}
