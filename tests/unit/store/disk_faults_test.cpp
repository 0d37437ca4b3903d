// Disk faults during every kind of save: a full disk (met at the write or at the sync) and a
// read-only disk leave every data file as it was, end the session with the failed step's code, and
// say on the screen and in the log what is wrong. First through a plan of faults for the file
// calls, then once for real: a small tmpfs that is full, and a read-only mount, each in a private
// mount namespace of a child process (skipped where the system does not allow one).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "betting/tickets.h"
#include "data_files.h"
#include "door.h"
#include "horse_records.h"
#include "race/race_progress.h"
#include "store/day.h"
#include "store/high_scores.h"
#include "store/player_file.h"
#include "store/record_files.h"
#include "store/state.h"
#include "support/harness.h"

using namespace game;
namespace fs = std::filesystem;

namespace {

using door::FileFault;
using door::FileStep;

HorseData horse(const char* name) {
  HorseData h{};
  std::snprintf(h.Name, sizeof h.Name, "%s", name);
  h.Factor_Speed = 50;
  return h;
}

// A data directory with one of every file the game saves, and the program's state on it.
void prepare_files(test::Harness& h) {
  PlayerData header{};
  std::memcpy(header.Name, "Trottarine 'Lite' v1.0\r\n", 24);
  PlayerData player{};
  std::snprintf(player.Name, sizeof player.Name, "Test Player");
  player.CashOnHand = 100.0;
  test::write_records<PlayerData>("player.dat", {header, player});
  std::vector<HorseData> horses;
  for (const char* name : {"*DELETED*", "*DELETED*", "*DELETED*", "*DELETED*", "*DELETED*", "Apple",
                           "Berry", "Cherry"}) {
    horses.push_back(horse(name));
  }
  test::write_records<HorseData>("horse.dat", horses);
  TopThreeData line{};
  std::snprintf(line.TopThreeFinishers, sizeof line.TopThreeFinishers, "Apple,Berry,Cherry");
  line.Used = 3;
  test::write_records<TopThreeData>("topthree.dat", {line, line});
  hscore score{};
  std::snprintf(score.Name, sizeof score.Name, "Test Player");
  score.LastTimePlayed = static_cast<std::int32_t>(h.calendar_time());
  score.NetWorth = 100.0;
  test::write_records<hscore>("highscor.dat", {score, hscore{}, score});
  test::write_file("highscor.asc", "the old bulletin");
  test::write_file("highscor.ans", "the old ANSI bulletin");
  fs::create_directory("temp");
  test::write_file("temp/1.dat", std::string(sizeof(DayData), '\x07'));
  test::write_file("temp/1.bet", std::string(sizeof(Bet), '\x01'));
  test::write_file("temp/1.run", "old progress");
  std::snprintf(DayDatPath, sizeof DayDatPath, "temp/1.dat");
  std::snprintf(TicketPath, sizeof TicketPath, "temp/1.bet");
  record_number = 1;
  PDat = player;
  PDat.CashOnHand = 42.0;
  Ticket = Bet{};
  Ticket.BaseAmount = 2;
  Ticket.TotalCost = 2;
}

// One kind of save, and the code its failure ends the session with.
struct Save {
  const char* name;
  std::function<void()> run;
  int code;
  bool is_replaced;  // written to a scratch file, synced and renamed into place
};

std::vector<Save> every_save() {
  HorseData scratch{};
  return {
      {"day file", [] { SaveDayDat(); }, 3, true},
      {"player record", [] { SavePlayerRecord(&PDat, &record_number); }, 3, false},
      {"new player",
       [] {
         std::snprintf(od_control.user_name, sizeof od_control.user_name, "Brand New");
         ProcessPlayerDat();
       },
       3, false},
      {"ticket", [] { SaveTicket(); }, 3, false},
      {"purchase", [] { BuyTicket(); }, 3, true},
      {"top-three line", [] { store_top_three_line(TopThreeData{}); }, 3, false},
      {"horse record",
       [] {
         HorseData changed = horse("Apple");
         std::int32_t index = 5;
         PutHorseRecord(&changed, &index);
       },
       3, false},
      {"new horse",
       [] {
         HorseData added = horse("Damson");
         std::int32_t index = 0;
         std::int32_t count = 8;
         editor::store_new_horse(&added, &index, &count);
       },
       3, false},
      {"every history", [] { editor::DeleteAllHistory(8); }, 3, false},
      {"horse pack",
       [scratch]() mutable {
         std::int32_t count = 8;
         editor::PackHorseData(&scratch, &count);
       },
       3, true},
      {"high scores", [] { UpdateHighScores(500.0); }, 3, true},
      {"bulletins", [] { GenerateHighScoreText(); }, 3, true},
      {"race progress", [] { save_race_progress(RaceStage::Running); }, 3, true},
  };
}

// Every file below the working directory but the log, with its bytes.
std::map<std::string, std::string> data_files() {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(".")) {
    const std::string name = fs::relative(entry.path(), ".").generic_string();
    if (entry.is_regular_file() && name != "door.log") {
      files[name] = test::file_bytes(name.c_str());
    }
  }
  return files;
}

// The faults a read-only disk gives every step that would change it.
FileFault read_only(FileStep step, const std::string& /*path*/) {
  switch (step) {
    case FileStep::Open:
    case FileStep::Lock:
    case FileStep::Read:
    case FileStep::Sync:
      return FileFault::None;
    default:
      return FileFault::ReadOnly;
  }
}

}  // namespace

TEST(DiskFaults, FullDiskDuringEverySaveKeepsEveryFileWhole) {
  for (const FileStep failing : {FileStep::Write, FileStep::Sync}) {
    for (const Save& save : every_save()) {
      if (failing == FileStep::Sync && !save.is_replaced) {
        continue;
      }
      SCOPED_TRACE(std::string(save.name) + (failing == FileStep::Sync ? ", at the sync" : ""));
      test::Harness h;
      prepare_files(h);
      od_control.od_logfile_disable = false;
      const auto before = data_files();
      bool has_failed = false;
      test::FaultPlan plan([&](FileStep step, const std::string& path) {
        // A session's hold on its player needs no room (what it writes there only informs).
        const bool now =
            step == failing && !has_failed && path.find(door::kHoldDirectory) == std::string::npos;
        has_failed = has_failed || now;
        return now ? FileFault::NoSpace : FileFault::None;
      });
      EXPECT_EQ(h.run(save.run), save.code);
      EXPECT_TRUE(has_failed) << "the save never reached the disk";
      EXPECT_TRUE(h.screen_shows("(the disk is full)")) << h.screen_dump();
      EXPECT_NE(test::file_bytes("door.log").find("the disk is full"), std::string::npos);
      EXPECT_TRUE(data_files() == before) << "a data file changed or a scratch file was left";
    }
  }
}

TEST(DiskFaults, ReadOnlyDiskEndsEverySaveWithAClearMessage) {
  for (const Save& save : every_save()) {
    SCOPED_TRACE(save.name);
    test::Harness h;
    prepare_files(h);
    od_control.od_logfile_disable = false;
    const auto before = data_files();
    int code = 0;
    {
      test::FaultPlan plan(read_only);
      code = h.run(save.run);
    }
    EXPECT_GE(code, 1);
    EXPECT_LE(code, 6);
    EXPECT_TRUE(h.screen_shows("(the disk or the file is read-only)")) << h.screen_dump();
    EXPECT_NE(test::file_bytes("door.log").find("read-only"), std::string::npos);
    EXPECT_TRUE(data_files() == before);
  }
}

namespace {

constexpr int kNoNamespace = 77;  // the child's exit status when it may not mount

// Runs checks in a child process with a mount namespace of its own, after mount(dir) has set up
// its mounts there. Returns what the checks found wrong ("" for nothing), or nullopt-like "skip"
// when the system allows no private mounts.
std::string in_private_mounts(const fs::path& dir,
                              const std::function<bool(const fs::path&)>& mount,
                              const std::function<std::string()>& checks, bool* skipped) {
  int report[2];
  if (pipe(report) != 0) {
    return "no pipe";
  }
  const pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    if (unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 || !mount(dir) ||
        chdir(dir.c_str()) != 0) {
      _exit(kNoNamespace);
    }
    const std::string found = checks();
    (void)!write(report[1], found.data(), found.size());
    _exit(0);
  }
  close(report[1]);
  std::string found;
  char buffer[512];
  for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;) {
    found.append(buffer, static_cast<std::size_t>(n));
  }
  close(report[0]);
  int status = 0;
  waitpid(child, &status, 0);
  *skipped = WIFEXITED(status) && WEXITSTATUS(status) == kNoNamespace;
  if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && !*skipped)) {
    found += "the child process broke off";
  }
  return found;
}

// Runs save; "" when it ended with code, said why on the screen and left the files as they were.
std::string check_save(test::Harness& h, const char* name, const std::function<void()>& save,
                       int code, const char* why) {
  const auto before = data_files();
  const int ended = h.run(save);
  std::string found;
  if (ended != code) {
    found += std::string(name) + ": ended with " + std::to_string(ended) + "; ";
  }
  if (!h.screen_shows(why)) {
    found += std::string(name) + ": the screen does not say " + why + "; ";
  }
  if (!(data_files() == before)) {
    found += std::string(name) + ": a data file changed; ";
  }
  return found;
}

}  // namespace

// A real full disk: a 64 KiB tmpfs, filled up but for the room left in the files' last pages.
TEST(DiskFaults, RealFullDiskLeavesTheOldContents) {
  test::Harness h;
  bool skipped = false;
  const std::string found = in_private_mounts(
      h.dir(),
      [](const fs::path& dir) {
        return ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") == 0;
      },
      [&h] {
        prepare_files(h);
        // 71 players fill all but 49 bytes of player.dat's first page: a new player's record
        // needs a second page, which a full disk does not have.
        PlayerData player{};
        std::vector<PlayerData> players(71, player);
        std::memcpy(players[0].Name, "Trottarine 'Lite' v1.0\r\n", 24);
        test::write_records<PlayerData>("player.dat", players);
        const int filler = ::open("filler", O_WRONLY | O_CREAT, 0644);
        const std::string page(4096, 'f');
        while (::write(filler, page.data(), page.size()) > 0) {
        }
        ::close(filler);
        std::string wrong;
        const char* why = "(the disk is full)";
        wrong += check_save(
            h, "day file", [] { SaveDayDat(); }, 3, why);
        wrong += check_save(
            h, "high scores", [] { UpdateHighScores(500.0); }, 3, why);
        wrong += check_save(
            h, "bulletins", [] { GenerateHighScoreText(); }, 3, why);
        wrong += check_save(
            h, "new player",
            [] {
              std::snprintf(od_control.user_name, sizeof od_control.user_name, "Brand New");
              ProcessPlayerDat();
            },
            3, why);
        return wrong;
      },
      &skipped);
  if (skipped) {
    GTEST_SKIP() << "no private mount namespace here (unshare or mount refused): the full disk "
                    "is tried only through the plan of faults";
  }
  EXPECT_EQ(found, "");
}

// A real read-only disk: the data directory mounted read-only, then player.dat alone. The log is
// kept beside the directory, where it can still be written.
TEST(DiskFaults, RealReadOnlyDirectoryOrFileGivesAClearMessage) {
  test::Harness h;
  prepare_files(h);
  const std::string log = h.dir().string() + ".log";
  for (const bool whole_directory : {true, false}) {
    SCOPED_TRACE(whole_directory ? "directory" : "player.dat");
    fs::remove(log);
    bool skipped = false;
    const std::string found = in_private_mounts(
        h.dir(),
        [whole_directory](const fs::path& dir) {
          const std::string target = whole_directory ? dir.string() : (dir / "player.dat").string();
          return ::mount(target.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                 ::mount(nullptr, target.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY,
                         nullptr) == 0;
        },
        [&] {
          od_control.od_logfile_disable = false;
          std::snprintf(od_control.od_logfile_name, sizeof od_control.od_logfile_name, "%s",
                        log.c_str());
          const char* why = "(the disk or the file is read-only)";
          std::string wrong = check_save(
              h, "login", [] { ProcessPlayerDat(); }, 5, why);
          if (whole_directory) {
            wrong += check_save(
                h, "day file", [] { SaveDayDat(); }, 1, why);
            wrong += check_save(
                h, "high scores", [] { UpdateHighScores(500.0); }, 5, why);
          }
          return wrong;
        },
        &skipped);
    if (skipped) {
      GTEST_SKIP() << "no private mount namespace here (unshare or mount refused): the read-only "
                      "disk is tried only through the plan of faults";
    }
    EXPECT_EQ(found, "");
    // In a read-only directory the login's first write is the session's hold on the player.
    const std::string refused = whole_directory ? "Test%20Player.hold" : "player.dat";
    EXPECT_NE(test::file_bytes(log.c_str()).find(refused + ": the disk or the file is read-only"),
              std::string::npos)
        << test::file_bytes(log.c_str());
  }
  fs::remove(log);
}
