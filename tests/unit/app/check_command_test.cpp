// `tt_dos check` on a door directory built in the harness: a healthy one is all OK and is left
// byte for byte and time for time as it was; a damaged one fails where it is damaged, and the
// repair backs the files up, sets damaged records aside, mends the rest and passes the check it
// runs again. Also the configuration file's unknown keywords, the drop file named by BBS and the
// command's arguments.
#include "check_command.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "data_files.h"
#include "store/records.h"
#include "support/harness.h"

using namespace game;

namespace {

namespace fs = std::filesystem;

constexpr int kHorses = 40;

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
  DayData day{};
  day.ToPostTime = 200;
  day.AvailableCredit = 200;
  const int fields[3] = {8, 12, 6};
  for (int r = 0, next = 0; r < 3; ++r) {
    for (int s = 0; s < 12; ++s) {
      day.TodaysLineup[r].slot[s] = s < fields[r] ? next++ : -1;
      day.TodaysLineup[r].jockey[s] = static_cast<std::uint8_t>(s);
    }
  }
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
  for (const std::string& line : lines_of(run.out)) {
    EXPECT_EQ(line.rfind("OK    ", 0), 0u) << line;
  }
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
  for (const std::string& line : lines_of(after.substr(after.find('\n') + 1))) {
    EXPECT_EQ(line.rfind("OK    ", 0), 0u) << line << "\n" << repair.out;
  }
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
  // The day's card names horses past the 20: it cannot be redrawn from so few.
  EXPECT_TRUE(has_line(run.out, "LEFT  temp/1.dat: ", "too few horses")) << run.out;
  EXPECT_TRUE(has_line(run.out.substr(run.out.find("Checked again:")), "FAIL  horse.dat: "));
}

TEST(CheckCommand, ConfigurationFileUnknownKeywordsByLine) {
  test::Harness h;
  write_healthy_door(h.calendar_time());
  test::write_file("node1.cfg",
                   "Node 3\r\n; comment\r\nFooBar 1\r\n\r\nnode 2 ; again\r\nBadKey\r\n");
  const Report run = check(h, false, "node1.cfg");
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_TRUE(has_line(run.out, "WARN  node1.cfg: ", "FooBar on line 3, BadKey on line 6"))
      << run.out;
  const Report missing = check(h, false, "other.cfg");
  EXPECT_EQ(missing.code, 1);
  EXPECT_TRUE(has_line(missing.out, "FAIL  other.cfg: ", "cannot be read")) << missing.out;
}

TEST(CheckCommand, DropFileNamedByBbs) {
  test::Harness h;
  write_healthy_door(h.calendar_time());
  fs::create_directories("bbs/node1");
  fs::copy_file(fs::path(TROTT_FIXTURES) / "dropfiles" / "synchronet_door32.sys",
                "bbs/node1/DOOR32.SYS");
  fs::create_directories("bbs/empty");
  test::write_file("utf8.cfg", "Charset UTF8\r\n");
  struct Case {
    const char* bbs;
    const char* config;
    const char* line;
  } cases[] = {
      {"bbs/node1", "",
       "OK    DOOR32.SYS: DOOR32.SYS for Joe Caller; the caller would be on an inherited socket "
       "(handle 5) without telnet, CP437 characters"},
      {"bbs/node1", "utf8.cfg", "UTF-8 characters"},
      {"bbs/empty", "", "FAIL  empty: BBS names bbs/empty, but no drop file"},
  };
  for (const Case& c : cases) {
    setenv("BBS", c.bbs, 1);
    const Report run = check(h, false, c.config);
    EXPECT_NE(run.out.find(c.line), std::string::npos) << run.out;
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
      argv.push_back(const_cast<char*>(a));
    }
    const auto options = parse_check_arguments(static_cast<int>(argv.size()), argv.data());
    ASSERT_EQ(options.has_value(), c.is_valid) << c.args.size();
    if (options) {
      EXPECT_EQ(options->repair, c.repair);
      EXPECT_EQ(options->config_path, c.config);
    } else {
      EXPECT_EQ(check_command(static_cast<int>(argv.size()), argv.data()), kCheckUsageError);
    }
  }
}

// A file another node holds past the wait is reported as out of reach, never judged as empty.
TEST(CheckCommand, FileHeldByAnotherNodeIsOutOfReach) {
  test::Harness h;
  write_healthy_door(h.calendar_time());
  test::Holder holder("player.dat", test::Release::Never);
  const Report run = check(h, false);
  EXPECT_EQ(run.code, 1);
  EXPECT_TRUE(has_line(run.out, "FAIL  player.dat: ", "cannot be read")) << run.out;
}
