// `tt_dos check` on a door directory built in the harness: a healthy one is all OK and is left
// byte for byte and time for time as it was; a damaged one fails where it is damaged, and the
// repair backs the files up, sets damaged records aside, mends the rest and passes the check it
// runs again. Also the configuration file's unknown keywords, the drop file named by BBS and the
// command's arguments.
#include "check_command.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "card_fixture.h"
#include "data_files.h"
#include "store/records.h"
#include "support/harness.h"

using namespace app;
using namespace game;

namespace {

namespace fs = std::filesystem;

// The card in write_healthy_door names horses 0 to 25 (8 + 12 + 6), so the stable must hold at
// least 26. The 20 horses of WhatCannotBeMendedIsLeftForTheSysop are too few for it.
constexpr int kHorses = 40;

// code stays -1 unless run_check returns, so a session that ends early cannot pass for an exit
// code of 0 or 1.
struct Report {
  int code = -1;
  std::string out;
};

// run_check in the harness's session, its report caught.
Report check(test::Harness& h, bool repair, const std::string& config = "") {
  Report run;
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  h.run([&] { run.code = run_check({repair, config}, out); });
  // Closing the memory stream flushes it and sets text and size, so it must come before they are
  // read. The buffer then belongs to this function, which frees it after copying.
  std::fclose(out);
  run.out.assign(text, size);
  std::free(text);
  return run;
}

// A door directory in use: a raced stable with its top-three line, a player with a day and a
// ticket, the high-score list and the shipped help file.
void write_healthy_door(std::int64_t now_s) {
  fs::copy_file(fs::path(__FILE__).parent_path() / ".." / ".." / ".." / "data" / "online.hlp",
                "online.hlp");
  std::vector<HorseData> stable(kHorses);
  for (int n = 0; n < kHorses; ++n) {
    std::snprintf(stable[n].Name, sizeof stable[n].Name, "Runner %02d", n);
    if (n < 8) {
      stable[n].HorseHistory[0].RaceTime = static_cast<std::int32_t>(now_s - 86400);
      stable[n].HorseHistory[0].FinishOrder = static_cast<std::uint8_t>(n + 1);
    }
  }
  test::write_records("horse.dat", stable);
  TopThreeData line{};
  std::snprintf(line.TopThreeFinishers, sizeof line.TopThreeFinishers, "Runner 00,Runner 01");
  line.Used = 8;
  test::write_records<TopThreeData>("topthree.dat", {line});
  PlayerData header{};
  std::memcpy(header.Name, "Trottarine 'Lite' v1.0\r\n", 24);
  PlayerData player{};
  std::snprintf(player.Name, sizeof player.Name, "Test Player");
  player.LastTimePlayed = static_cast<std::int32_t>(now_s);
  player.CashOnHand = 995.0;
  test::write_records<PlayerData>("player.dat", {header, player});
  DayData day = test::day_at_race(0, 200);
  day.TotalBets_Win = day.Win[0] = 5;
  fs::create_directories("temp");
  test::write_records<DayData>("temp/1.dat", {day});
  Bet bet{};
  bet.BaseAmount = bet.TotalCost = 5;
  std::snprintf(bet.Date, sizeof bet.Date, "10-Jan-24");
  std::snprintf(bet.Time, sizeof bet.Time, "12:00:00");
  test::write_records<Bet>("temp/1.bet", {bet});
  hscore score{};
  std::snprintf(score.Name, sizeof score.Name, "Test Player");
  score.NetWorth = 995.0;
  test::write_records<hscore>("highscor.dat", {score, hscore{}, score});
}

// Every file under the directory with its bytes and modification time.
std::map<std::string, std::pair<std::string, fs::file_time_type>> snapshot() {
  std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
  // Walking from "." makes the keys start with "./", as in "./temp/1.dat". Lookups in the map must
  // use that prefix.
  for (const auto& entry : fs::recursive_directory_iterator(".")) {
    if (entry.is_regular_file()) {
      const std::string path = entry.path().string();
      files[path] = {test::file_bytes(path.c_str()), entry.last_write_time()};
    }
  }
  return files;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; start < text.size(); start = end + 1) {
    end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// Every line passes. Run as root in a directory root owns (as the tests are under CI), the check
// warns that its test of write access is root's, and that line is passed over here.
void expect_all_ok(const std::string& out) {
  for (const std::string& line : lines_of(out)) {
    if (line.find("the door directory belongs to root") == std::string::npos) {
      EXPECT_EQ(line.rfind("OK    ", 0), 0u) << line << "\n" << out;
    }
  }
}

// Both texts must be in the same line, start at its very beginning and part anywhere in it. An
// empty part matches any line that has the right start.
bool has_line(const std::string& out, const std::string& start, const std::string& part = "") {
  for (const std::string& line : lines_of(out)) {
    if (line.rfind(start, 0) == 0 && line.find(part) != std::string::npos) {
      return true;
    }
  }
  return false;
}

void append_bytes(const char* path, const std::string& bytes) {
  test::write_file(path, test::file_bytes(path) + bytes);
}

// Mode "rb+" overwrites bytes in place and keeps the rest of the file, where "wb" would empty it
// first. The record count and the undamaged fields therefore stay as they were.
void write_at(const char* path, long offset, const void* data, std::size_t size) {
  std::FILE* file = std::fopen(path, "rb+");
  std::fseek(file, offset, SEEK_SET);
  std::fwrite(data, size, 1, file);
  std::fclose(file);
}

}  // namespace

TEST(CheckCommand, HealthyDoorIsAllOkAndUntouched) {
  test::Harness h;
  write_healthy_door(h.calendar_time());
  const auto before = snapshot();
  const Report run = check(h, false);
  EXPECT_EQ(run.code, 0) << run.out;
  for (const char* file :
       {"door.cfg: ", ".: ", "temp/: ", "horse.dat: ", "player.dat: ", "temp/1.dat: ",
        "temp/1.bet: ", "topthree.dat: ", "highscor.dat: ", "online.hlp: "}) {
    EXPECT_TRUE(has_line(run.out, std::string("OK    ") + file)) << file << "\n" << run.out;
  }
  expect_all_ok(run.out);
  EXPECT_EQ(snapshot(), before) << "a plain check changes nothing, not even a time";
}

TEST(CheckCommand, RepairSetsDamageAsideAndMendsTheRest) {
  test::Harness h;
  write_healthy_door(h.calendar_time());
  append_bytes("horse.dat", "partial");  // a record cut short
  const std::int32_t far_horse = 1000000000;
  write_at("temp/1.dat", 20, &far_horse, sizeof far_horse);  // race 1 names no horse
  Bet damaged{};
  damaged.Type = 99;
  append_bytes("temp/1.bet", std::string(reinterpret_cast<char*>(&damaged), sizeof damaged));
  const std::uint8_t used = 5;
  write_at("topthree.dat", 40, &used, 1);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  write_at("highscor.dat", 2 * 48 + 40, &nan, sizeof nan);
  test::write_file("temp/1.run", "not a progress record");
  const auto damaged_files = snapshot();

  const Report plain = check(h, false);
  EXPECT_EQ(plain.code, 1);
  for (const char* file :
       {"horse.dat", "temp/1.dat", "temp/1.bet", "temp/1.run", "topthree.dat", "highscor.dat"}) {
    EXPECT_TRUE(has_line(plain.out, std::string("FAIL  ") + file + ": ")) << file << plain.out;
  }
  EXPECT_TRUE(has_line(plain.out, "FAIL  temp/1.dat: ", "race 1 names horse 1000000000"));
  EXPECT_EQ(snapshot(), damaged_files);

  const Report repair = check(h, true);
  EXPECT_EQ(repair.code, 0) << repair.out;
  const std::string backup = "backup/20240110-120000";
  EXPECT_TRUE(has_line(repair.out, "Backup of ", backup)) << repair.out;
  const std::string after = repair.out.substr(repair.out.find("Checked again:"));
  expect_all_ok(after.substr(after.find('\n') + 1));
  // The backup holds every file as it was before the repair; what was taken out is set aside.
  for (const char* file : {"horse.dat", "player.dat", "temp/1.dat", "temp/1.bet", "temp/1.run",
                           "topthree.dat", "highscor.dat"}) {
    EXPECT_EQ(test::file_bytes((backup + "/" + file).c_str()),
              damaged_files.at(std::string("./") + file).first)
        << file;
  }
  EXPECT_EQ(test::file_bytes((backup + "/horse.dat.bad").c_str()), "partial");
  EXPECT_EQ(test::file_bytes((backup + "/temp/1.bet.bad").c_str()).size(), sizeof(Bet));
  EXPECT_EQ(test::file_bytes((backup + "/highscor.dat.bad").c_str()).size(), sizeof(hscore));
  EXPECT_EQ(test::file_bytes((backup + "/temp/1.run.bad").c_str()), "not a progress record");
  // The redrawn race voided the sound ticket and paid its stake back.
  EXPECT_TRUE(has_line(repair.out, "FIXED temp/1.dat: ", "$5 paid back")) << repair.out;
  EXPECT_DOUBLE_EQ(test::read_records<PlayerData>("player.dat").at(1).CashOnHand, 1000.0);
  EXPECT_FALSE(fs::exists("temp/1.bet"));
  EXPECT_EQ(test::read_records<TopThreeData>("topthree.dat").at(0).Used, 8);
}

TEST(CheckCommand, WhatCannotBeMendedIsLeftForTheSysop) {
  test::Harness h;
  write_healthy_door(h.calendar_time());
  test::write_records("horse.dat", std::vector<HorseData>(20));
  test::write_file("temp/1.pay", "bad");
  const Report run = check(h, true);
  EXPECT_EQ(run.code, 1) << run.out;
  EXPECT_TRUE(has_line(run.out, "FAIL  horse.dat: ", "only 20 horses")) << run.out;
  EXPECT_TRUE(has_line(run.out, "FAIL  temp/1.pay: ", "left for the sysop")) << run.out;
  // The day's card names horses past the 20: it cannot be redrawn from so few. Nothing is said to
  // be FIXED that was not changed.
  EXPECT_TRUE(has_line(run.out, "LEFT  temp/1.dat: ", "too few horses")) << run.out;
  EXPECT_TRUE(has_line(run.out, "LEFT  horse.dat: ", "only 20 horses")) << run.out;
  EXPECT_TRUE(has_line(run.out, "LEFT  temp/1.pay: ", "left for the sysop")) << run.out;
  EXPECT_FALSE(has_line(run.out, "FIXED temp/1.dat: ")) << run.out;
  EXPECT_TRUE(has_line(run.out.substr(run.out.find("Checked again:")), "FAIL  horse.dat: "));
}

// Every fault of a file is on the first plain check, the fatal ones with the rest: a stable cut
// short and too small, each bad record of player.dat, every race of a card, every bad ticket.
TEST(CheckCommand, EveryFaultOfAFileIsListed) {
  test::Harness h;
  write_healthy_door(h.calendar_time());
  test::write_records("horse.dat", std::vector<HorseData>(26));
  append_bytes("horse.dat", "partial");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  PlayerData second{};
  std::snprintf(second.Name, sizeof second.Name, "Second Player");
  second.TotalDebt = nan;
  append_bytes("player.dat", std::string(reinterpret_cast<char*>(&second), sizeof second));
  write_at("player.dat", sizeof(PlayerData) + 40, &nan, sizeof nan);
  const std::int32_t far_horse = 1000000000;
  for (const int race : {0, 2}) {
    write_at("temp/1.dat", static_cast<long>(20 + race * sizeof(Lineup)), &far_horse,
             sizeof far_horse);
  }
  Bet damaged{};
  damaged.Type = 99;
  append_bytes("temp/1.bet", std::string(reinterpret_cast<char*>(&damaged), sizeof damaged) +
                                 std::string(reinterpret_cast<char*>(&damaged), sizeof damaged));
  const Report run = check(h, false);
  EXPECT_EQ(run.code, 1);
  for (const auto& [start, part] : std::vector<std::pair<const char*, const char*>>{
           {"FAIL  horse.dat: ", "7 bytes after the last whole horse"},
           {"FAIL  horse.dat: ", "only 26 horses; a day's card needs 36"},
           {"FAIL  player.dat: ", "records 1 (Test Player), 2 (Second Player) hold money"},
           {"FAIL  temp/1.dat: ", "race 1 names horse 1000000000"},
           {"FAIL  temp/1.dat: ", "race 3 names horse 1000000000"},
           {"FAIL  temp/1.bet: ", "ticket 2 is damaged"},
           {"FAIL  temp/1.bet: ", "ticket 3 is damaged"}}) {
    EXPECT_TRUE(has_line(run.out, start, part)) << part << "\n" << run.out;
  }
}

// A ticket whose cost was changed in the file is found by pricing it again from its bet; the
// repair gives it back the cost its bet has, keeping the bet.
TEST(CheckCommand, TicketCostIsCheckedAgainstItsBet) {
  test::Harness h;
  write_healthy_door(h.calendar_time());
  Bet wheel{};
  wheel.Type = 10;  // exacta wheel, horse 1 with 2, 3 and 4 in the race's field of 8
  wheel.BaseAmount = 2;
  wheel.TotalCost = 2;
  wheel.SecondHorse[1] = wheel.SecondHorse[2] = wheel.SecondHorse[3] = 1;
  wheel.SecondHorse[10] = 1;  // past the field: the window never counts it
  std::snprintf(wheel.Date, sizeof wheel.Date, "10-Jan-24");
  std::snprintf(wheel.Time, sizeof wheel.Time, "12:00:00");
  append_bytes("temp/1.bet", std::string(reinterpret_cast<char*>(&wheel), sizeof wheel));
  const Report plain = check(h, false);
  EXPECT_TRUE(has_line(plain.out, "FAIL  temp/1.bet: ",
                       "ticket 2 is damaged: it says it cost $2, but its bet (Exacta Wheel, $2 a "
                       "combination) costs $6"))
      << plain.out;
  const Report repair = check(h, true);
  EXPECT_EQ(repair.code, 0) << repair.out;
  EXPECT_TRUE(has_line(repair.out, "FIXED temp/1.bet: ", "cost put right")) << repair.out;
  const std::vector<Bet> tickets = test::read_records<Bet>("temp/1.bet");
  ASSERT_EQ(tickets.size(), 2u);
  EXPECT_EQ(tickets[1].TotalCost, 6u);
}

TEST(CheckCommand, ConfigurationFileValuesAndKeywordsByLine) {
  test::Harness h;
  write_healthy_door(h.calendar_time());
  test::write_file("node1.cfg",
                   "Node 3\r\n; comment\r\nFooBar 1\r\n\r\nnode 2 ; again\r\nBadKey\r\n"
                   "InactivityTimeout abc\r\nCharset EBCDIC\r\nPlayerName Nickname\r\n"
                   "BBSDir /nonexistent\r\n");
  const Report run = check(h, false, "node1.cfg");
  EXPECT_EQ(run.code, 1) << "no drop file where BBSDir points, nor anywhere else\n" << run.out;
  EXPECT_TRUE(has_line(run.out, "FAIL  nonexistent: ", "does not exist")) << run.out;
  for (const char* part :
       {"line 3: FooBar is not a keyword the door knows", "line 6: BadKey is not a keyword",
        "line 7: InactivityTimeout abc is not a number: the door reads 0, which keeps its "
        "default of 200 seconds",
        "line 8: Charset EBCDIC is not CP437, UTF8 or Auto",
        "line 9: PlayerName Nickname is not RealName or Alias",
        "line 10: BBSDir /nonexistent does not exist"}) {
    EXPECT_TRUE(has_line(run.out, "WARN  node1.cfg: ", part)) << part << "\n" << run.out;
  }
  const Report missing = check(h, false, "other.cfg");
  EXPECT_EQ(missing.code, 1);
  EXPECT_TRUE(has_line(missing.out, "FAIL  other.cfg: ", "cannot be read")) << missing.out;
  test::write_file("nolog.cfg", "LogFileName /nonexistent/trott.log\r\n");
  EXPECT_TRUE(has_line(check(h, false, "nolog.cfg").out, "WARN  trott.log: ",
                       "does not exist (line 1: LogFileName /nonexistent/trott.log): the door "
                       "plays, but logs nothing"));
}

TEST(CheckCommand, DropFileWhereTheDoorLooks) {
  test::Harness h;
  write_healthy_door(h.calendar_time());
  fs::create_directories("bbs/node1");
  fs::copy_file(fs::path(TROTT_FIXTURES) / "dropfiles" / "synchronet_door32.sys",
                "bbs/node1/DOOR32.SYS");
  fs::create_directories("bbs/empty");
  test::write_file("utf8.cfg", "Charset UTF8\r\n");
  test::write_file("alias.cfg", "PlayerName Alias\r\nMaximumDoorTime 30\r\n");
  test::write_file("bbsdir.cfg", "BBSDir bbs/empty\r\n");
  struct Case {
    const char* bbs;  // nullptr: not set
    const char* config;
    const char* line;
  } cases[] = {
      {"bbs/node1", "",
       "OK    DOOR32.SYS: DOOR32.SYS: the caller plays as Joe Caller (PlayerName RealName), on an "
       "inherited socket (handle 5) without telnet, CP437 characters, 58 minutes allowed (by the "
       "drop file)"},
      {"bbs/node1", "utf8.cfg", "UTF-8 characters"},
      // The name the door plays: the alias, in name case.
      {"bbs/node1", "alias.cfg",
       "plays as Darkstar (PlayerName Alias), on an inherited socket (handle 5) without telnet, "
       "CP437 characters, 30 minutes allowed (MaximumDoorTime; the drop file gives 58)"},
      {"bbs/empty", "", "WARN  empty: no drop file in bbs/empty now. ENiGMA½ deletes"},
      {nullptr, "bbsdir.cfg", "WARN  empty: no drop file in bbs/empty now"},
      {"bbs/nowhere/DOOR.SYS", "",
       "FAIL  DOOR.SYS: no drop file, and bbs/nowhere/DOOR.SYS does not"},
  };
  for (const Case& c : cases) {
    if (c.bbs != nullptr) {
      setenv("BBS", c.bbs, 1);
    } else {
      unsetenv("BBS");
    }
    const Report run = check(h, false, c.config);
    EXPECT_NE(run.out.find(c.line), std::string::npos) << c.line << "\n" << run.out;
  }
  unsetenv("BBS");
}

TEST(CheckCommand, Arguments) {
  struct Case {
    std::vector<const char*> args;
    bool is_valid;
    bool repair;
    const char* config;
  } cases[] = {
      {{"check"}, true, false, ""},
      {{"check", "--repair"}, true, true, ""},
      {{"check", "node1.cfg"}, true, false, "node1.cfg"},
      {{"check", "--repair", "node1.cfg"}, true, true, "node1.cfg"},
      {{"check", "a.cfg", "b.cfg"}, false, false, ""},
      {{"check", "--fix"}, false, false, ""},
      {{"check", "-"}, false, false, ""},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv;
    for (const char* a : c.args) {
      // The cast only fits the argv type. The strings are literals, so the parser must not write
      // to them.
      argv.push_back(const_cast<char*>(a));
    }
    const auto options = parse_check_arguments(static_cast<int>(argv.size()), argv.data());
    // This has to be an ASSERT, so that a wrong result ends the test before the options are read.
    ASSERT_EQ(options.has_value(), c.is_valid) << c.args.size();
    if (options) {
      EXPECT_EQ(options->repair, c.repair);
      EXPECT_EQ(options->config_path, c.config);
    } else {
      // Only refused arguments go on to check_command. Valid ones would start a real check, and
      // this test sets up no door directory.
      EXPECT_EQ(check_command(static_cast<int>(argv.size()), argv.data()), kCheckUsageError);
    }
  }
}

// A file another node holds past the wait is reported as out of reach, never judged as empty.
TEST(CheckCommand, FileHeldByAnotherNodeIsOutOfReach) {
  for (const char* file : {"player.dat", "temp/1.dat", "temp/1.bet"}) {
    test::Harness h;
    write_healthy_door(h.calendar_time());
    test::Holder holder(file, test::Release::Never);
    const Report run = check(h, false);
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(has_line(run.out, std::string("FAIL  ") + file + ": ", "cannot be read"))
        << run.out;
    EXPECT_EQ(run.out.find("cut short"), std::string::npos) << run.out;
  }
}

// Run as root, the check tests access as the user who owns the door directory (the BBS's, as a
// rule), names the owner of what that user cannot write, and a repair leaves every file, the backup
// and what it sets aside owned as the directory is.
TEST(CheckCommand, AsRootTheDirectorysOwnerIsTestedAndKeepsItsFiles) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root";
  }
  const passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  test::Harness h;
  write_healthy_door(h.calendar_time());
  append_bytes("horse.dat", "partial");
  for (const auto& entry : fs::recursive_directory_iterator(".")) {
    ASSERT_EQ(lchown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  }
  ASSERT_EQ(chown(".", nobody->pw_uid, nobody->pw_gid), 0);
  ASSERT_EQ(chown("player.dat", 0, 0), 0);  // left behind by a sysop who played as root
  const Report plain = check(h, false);
  EXPECT_TRUE(has_line(
      plain.out,
      "FAIL  .: ", "nobody cannot write player.dat (owned by root, mode 644); chown -R nobody: "))
      << plain.out;
  EXPECT_TRUE(has_line(plain.out, "OK    temp/: ", "(tested as nobody, who owns the directory)"))
      << plain.out;

  ASSERT_EQ(chown("player.dat", nobody->pw_uid, nobody->pw_gid), 0);
  const Report repair = check(h, true);
  EXPECT_EQ(repair.code, 0) << repair.out;
  EXPECT_TRUE(has_line(repair.out, "FIXED horse.dat: ")) << repair.out;
  for (const auto& entry : fs::recursive_directory_iterator(".")) {
    struct stat info {};
    ASSERT_EQ(lstat(entry.path().c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, nobody->pw_uid) << entry.path();
  }
}

// A mend that could not be made is LEFT with why, never FIXED: the file cannot be opened to write
// (a read-only file or disk), or its new contents cannot take its place. The file stays as it was.
TEST(CheckCommand, AMendNotMadeIsLeftNeverFixed) {
  struct Case {
    door::FileStep step;
    const char* says;
  };
  const Case cases[] = {{door::FileStep::OpenToWrite, "it cannot be opened to mend"},
                        {door::FileStep::Rename, "it cannot be written"},
                        {door::FileStep::Link, "it cannot be written"}};
  for (const Case& c : cases) {
    test::Harness h;
    write_healthy_door(h.calendar_time());
    append_bytes("horse.dat", "partial");
    const std::string damaged = test::file_bytes("horse.dat");
    test::FaultPlan plan([&](door::FileStep step, const std::string& path) {
      const bool is_horses = path.find("horse.") != std::string::npos;
      return step == c.step && is_horses ? door::FileFault::ReadOnly : door::FileFault::None;
    });
    const Report repair = check(h, true);
    EXPECT_EQ(repair.code, 1) << repair.out;
    EXPECT_TRUE(has_line(repair.out, "LEFT  horse.dat: ", c.says)) << repair.out;
    EXPECT_TRUE(has_line(repair.out, "LEFT  horse.dat: ", "left as it was")) << repair.out;
    EXPECT_FALSE(has_line(repair.out, "FIXED horse.dat: ")) << repair.out;
    EXPECT_EQ(test::file_bytes("horse.dat"), damaged);
  }
}
