// Maintenance and money: `tt_dos check --repair` and the player editor's sort, run while callers
// play, on a payoff cut short, and killed with SIGKILL before each of their file-system calls in
// turn. A repair never changes the files of a player who plays, so his next save cannot undo it; a
// repair of a payoff cut short leaves every winner paid exactly once; a repair that voids tickets
// pays each stake back exactly once, whatever moment a kill lands at; and the sort brings every
// player his own day, tickets and money, killed or not. Each test names the money to the cent.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "betting/ticket_payoff.h"
#include "check_command.h"
#include "player_editor.h"
#include "race/horse_history.h"
#include "store/bet_types.h"
#include "store/file_checks.h"
#include "store/player_file.h"
#include "store/player_renumbering.h"
#include "store/record_files.h"
#include "store/records.h"
#include "store/state.h"
#include "support/file_faults.h"
#include "support/harness.h"
#include "unit/card_fixture.h"
#include "unit/data_files.h"

using namespace app;
using namespace game;
namespace fs = std::filesystem;

namespace {

constexpr std::int32_t kHorses = 48;
constexpr std::int32_t kOutOfRange = 1000000000;

Bet ticket(BetType type, std::uint32_t amount, std::uint8_t first, int second = -1) {
  return test::sold_ticket(type, amount, first, second);
}

PlayerData player(const char* name, double cash, std::int64_t last_played_s) {
  PlayerData p{};
  std::snprintf(p.Name, sizeof p.Name, "%s", name);
  p.CashOnHand = cash;
  p.LastTimePlayed = static_cast<std::int32_t>(last_played_s);
  return p;
}

DayData day_at(std::uint8_t k, std::int32_t t) {
  return test::day_at_race(k, t);
}

// Empties temp/ but for the holds on players' names, which other processes keep there.
void clear_temp() {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("temp", error)) {
    if (entry.path().filename() != "online") {
      fs::remove_all(entry.path());
    }
  }
}

// A door directory with a stable, the help file and these players.
void write_door(const std::vector<PlayerData>& players) {
  std::vector<HorseData> stable(kHorses);
  for (int n = 0; n < kHorses; ++n) {
    std::snprintf(stable[n].Name, sizeof stable[n].Name, "Runner %02d", n);
  }
  test::write_records("horse.dat", stable);
  fs::copy_file(fs::path(TROTT_SOURCE_DIR) / "data" / "online.hlp", "online.hlp",
                fs::copy_options::overwrite_existing);
  PlayerData header{};
  std::memcpy(header.Name, "Trottarine 'Lite' v1.0\r\n", 24);
  std::vector<PlayerData> records{header};
  records.insert(records.end(), players.begin(), players.end());
  test::write_records("player.dat", records);
  fs::create_directories("temp");
}

std::string check_run(test::Harness& h, bool repair) {
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  h.run([&] { run_check({repair, ""}, out); });
  std::fclose(out);
  std::string report(text, size);
  std::free(text);
  return report;
}

double cash_of(std::uint32_t record) {
  return test::read_records<PlayerData>("player.dat").at(record).CashOnHand;
}

std::string file(const std::string& name) {
  return test::file_bytes(name.c_str());
}

// Every file under temp/ and the door directory, but the log and the backups.
std::map<std::string, std::string> files_now() {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(".")) {
    const std::string name = fs::relative(entry.path(), ".").generic_string();
    if (entry.is_regular_file() && name != "door.log" && name.rfind("backup/", 0) != 0) {
      files[name] = test::file_bytes(name.c_str());
    }
  }
  return files;
}

// Amy's day: race 1 open for betting, her $500 Show on it, race 1 naming a horse horse.dat lacks.
void write_damaged_day_with_a_stake(const std::int64_t now_s) {
  write_door({player("Amy", 500.0, now_s)});
  DayData day = day_at(0, 200);
  day.TodaysLineup[0].slot[3] = kOutOfRange;
  day.TotalBets_Show = 500;
  test::write_records<DayData>("temp/1.dat", {day});
  test::write_records<Bet>("temp/1.bet", {ticket(BetType::Show, 500, 2)});
}

}  // namespace

// Amy plays on another node with $500 in her session's memory when the sysop repairs her damaged
// day. The repair leaves her files alone and says so; her session's later save is then right, and
// the repair run once she has left pays her $500 back, once.
TEST(MaintenanceMoney, ARepairWhileAPlayerPlaysLeavesHerFilesAlone) {
  test::Harness h;
  write_damaged_day_with_a_stake(h.calendar_time());
  {
    test::PlayerElsewhere amy("Amy", 1);
    // What her session holds in memory: her record as she logged in.
    PlayerData in_memory = test::read_records<PlayerData>("player.dat").at(1);
    const auto before = files_now();
    const std::string report = check_run(h, true);
    EXPECT_NE(report.find("LEFT  temp/1.dat: Amy is playing (node 7, since "), std::string::npos)
        << report;
    EXPECT_EQ(report.find("FIXED temp/1.dat"), std::string::npos) << report;
    EXPECT_TRUE(files_now() == before) << "nothing of Amy's was changed:\n" << report;
    // Her session saves the cash it holds, as it does after every race.
    std::uint32_t record = 1;
    h.run([&] { SavePlayerRecord(&in_memory, &record); });
  }
  const std::string report = check_run(h, true);
  EXPECT_NE(report.find("FIXED temp/1.dat: race 1 names horse 1000000000"), std::string::npos)
      << report;
  EXPECT_DOUBLE_EQ(cash_of(1), 1000.0) << report;
  EXPECT_FALSE(fs::exists("temp/1.bet"));
  check_run(h, true);
  EXPECT_DOUBLE_EQ(cash_of(1), 1000.0) << "paid back once";
}

// A payoff cut short after its first two tickets, the second of them damaged, is repaired: the
// damaged ticket is voided where it lies, so the third ticket, a $17 winner the payoff has not
// reached, is still the third when the payoff resumes, and is paid exactly once.
TEST(MaintenanceMoney, ARepairOfACutPayoffPaysEveryWinnerOnce) {
  test::Harness h;
  write_door({player("Amy", 920.0, h.calendar_time())});
  test::write_records<DayData>("temp/1.dat", {day_at(0, 0)});
  Bet damaged = ticket(BetType::Win, 3, 1);
  damaged.Type = 77;
  test::write_records<Bet>("temp/1.bet",
                           {ticket(BetType::Win, 2, 4), damaged, ticket(BetType::Win, 2, 4)});
  test::write_records<PayoffProgress>("temp/1.pay", {PayoffProgress{0, 2, 937.0}});
  const std::string report = check_run(h, true);
  EXPECT_NE(report.find("FIXED temp/1.bet: 1 damaged ticket set aside and voided in place"),
            std::string::npos)
      << report;
  EXPECT_EQ(test::read_records<Bet>("temp/1.bet").size(), 3u);
  EXPECT_NE(report.find("OK    temp/1.bet: 3 tickets (1 voided)", report.find("Checked again:")),
            std::string::npos)
      << "a voided ticket passes the check:\n"
      << report;

  // The player comes back; the race was won by horse 5 at $17 for $2.
  Payoffs = BetPayoffs{};
  Payoffs.First = 4;
  Payoffs.First_Win = 17.0F;
  Payoffs.Second = Payoffs.Third = -1;
  DayDat = day_at(0, 0);
  record_number = 1;
  std::snprintf(DayDatPath, sizeof DayDatPath, "temp/1.dat");
  std::snprintf(TicketPath, sizeof TicketPath, "temp/1.bet");
  for (int visit = 0; visit < 2; ++visit) {
    h.run([] {
      LoadPlayerRecord(&PDat, &record_number);
      PayTickets();
    });
    EXPECT_DOUBLE_EQ(cash_of(1), 954.0) << "visit " << visit + 1 << ": $937 and the $17 winner";
  }
}

// check --repair voiding and paying back open tickets, killed before each of its file calls, in
// three states of Amy's day: the second race open and damaged (its tickets and the carried daily
// doubles voided); the first race being paid and the second damaged (only the daily double
// voided, its stake paid into her record and into the payoff's cash, which wins when the payoff
// resumes); the first race being paid and damaged itself (the unpaid tickets voided, on top of the
// cash the payoff had reached). After every kill and the next access her money stands as before or
// as after, to the cent, and the next repair leaves it paid back exactly once. Bob, who plays
// meanwhile, keeps every byte of his.
TEST(MaintenanceMoney, ARepairKilledAnywherePaysEachStakeBackOnce) {
  struct State {
    const char* label;
    std::uint8_t k;
    std::int32_t t;
    int damaged;
    double cash_after;  // in player.dat
    double pay_after;   // in the payoff file; 0 when it is gone
  };
  const State states[] = {
      {"the second race open", 1, 150, 1, 919.0, 0.0},
      {"the first race paid, the second damaged", 0, 0, 1, 904.0, 909.0},
      {"the first race paid and damaged", 0, 0, 0, 919.0, 0.0},
  };
  test::Harness h;
  const std::int64_t now_s = h.calendar_time();
  long points = 0;
  int wrong = 0;
  test::PlayerElsewhere bob("Bob", 2);
  for (const State& state : states) {
    const auto prepare = [&] {
      clear_temp();
      fs::remove_all("backup");
      write_door({player("Amy", 900.0, now_s), player("Bob", 700.0, now_s)});
      for (const std::string base : {"temp/1", "temp/2"}) {
        DayData day = day_at(state.k, state.t);
        day.TodaysLineup[state.damaged].slot[0] = kOutOfRange;
        test::write_records<DayData>((base + ".dat").c_str(), {day});
        // The first race sells daily doubles; on the second they are in the carried file only.
        std::vector<Bet> bought{ticket(BetType::Win, 5, 0), ticket(BetType::Place, 10, 1)};
        if (state.k == 0) {
          bought.insert(bought.begin() + 1, ticket(BetType::DailyDouble, 4, 1, 2));
        }
        test::write_records<Bet>((base + ".bet").c_str(), bought);
        test::write_records<Bet>((base + ".dbl").c_str(), {ticket(BetType::DailyDouble, 4, 1, 2)});
        if (state.t == 0) {  // the first ticket paid $5 back, the second is a daily double
          test::write_records<PayoffProgress>((base + ".pay").c_str(),
                                              {PayoffProgress{0, 2, 905.0}});
        }
      }
    };
    const auto pay_cash = [] {
      const auto pay = test::read_records<PayoffProgress>("temp/1.pay");
      return pay.empty() ? 0.0 : pay[0].cash;
    };
    const auto bob_files = [] {
      return file("temp/2.dat") + file("temp/2.bet") + file("temp/2.dbl") + file("temp/2.pay");
    };
    prepare();
    const std::string bob_before = bob_files();
    const double pay_before = pay_cash();
    points += test::kill_at_every_step(
        prepare, [&h] { check_run(h, true); },
        [&](long k) {
          // The next access completes a change the kill broke off, as a login would.
          h.run([] {
            std::string playing;
            recover_offline_journals(&playing);
          });
          const bool is_before = cash_of(1) == 900.0 && pay_cash() == pay_before;
          const bool is_after = cash_of(1) == state.cash_after && pay_cash() == state.pay_after;
          check_run(h, true);
          if (!(is_before || is_after) || cash_of(1) != state.cash_after ||
              pay_cash() != state.pay_after || bob_files() != bob_before) {
            ADD_FAILURE() << state.label << ": after the kill at call " << k
                          << " and a repair: Amy $" << cash_of(1) << " (payoff $" << pay_cash()
                          << "), Bob $" << cash_of(2);
            ++wrong;
          }
        });
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_GE(points, 100);
  RecordProperty("kill_points", static_cast<int>(points));
  std::printf("repair with a player online: %ld kill points\n", points);
}

// The player editor's sort with days, killed before each of its file calls, from three orders of
// the players (the third with a deleted record and one player already in place): after every kill
// the next login completes (or never began) the renumbering, and every player then finds his own
// day, tickets, carried daily doubles, payoff and race progress, and his own money.
TEST(MaintenanceMoney, ASortKilledAnywhereLeavesEveryPlayerHisOwnDay) {
  const std::vector<std::vector<std::string>> orders = {
      {"Zed", "Mia", "Amy", "Kit"},
      {"Mia", "Kit", "Zed", "Amy"},
      {"Kit", "*DELETED*", "Amy", "Bea", "Zed"},
  };
  test::Harness h;
  const std::int64_t now_s = h.calendar_time();
  long points = 0;
  int wrong = 0;
  for (const std::vector<std::string>& names : orders) {
    const auto count = static_cast<std::uint32_t>(names.size());
    const auto prepare = [&] {
      clear_temp();
      std::vector<PlayerData> players;
      for (std::uint32_t k = 0; k < count; ++k) {
        players.push_back(player(names[k].c_str(), 100.0 * (k + 1), now_s));
      }
      write_door(players);
      for (std::uint32_t record = 1; record <= count; ++record) {
        const std::string base = "temp/" + std::to_string(record);
        DayData day = day_at(static_cast<std::uint8_t>(record % 2), 100 + static_cast<int>(record));
        test::write_records<DayData>((base + ".dat").c_str(), {day});
        test::write_records<Bet>((base + ".bet").c_str(), {ticket(BetType::Win, record, 0)});
        if (record % 3 != 0) {  // the third has no carried daily doubles and no progress files
          test::write_records<Bet>((base + ".dbl").c_str(),
                                   {ticket(BetType::DailyDouble, record, 1, 2)});
          test::write_file((base + ".run").c_str(), std::string(72, static_cast<char>(record)));
          test::write_file((base + ".pay").c_str(), std::string(13, static_cast<char>(record)));
        }
      }
    };
    const auto holdings = [](std::uint32_t record) {
      std::string all;
      for (const char* extension : {".dat", ".bet", ".dbl", ".run", ".pay"}) {
        all += std::string(extension) + ":" + file("temp/" + std::to_string(record) + extension);
      }
      return all + "cash:" + std::to_string(cash_of(record));
    };
    prepare();
    std::map<std::string, std::string> own;  // each name's files and cash, before
    for (std::uint32_t record = 1; record <= count; ++record) {
      own[names[record - 1]] = holdings(record);
    }
    const auto check_everyone = [&](long k) {
      const auto players = test::read_records<PlayerData>("player.dat");
      bool right = players.size() == count + 1;
      if (fs::exists("temp/renumber.plan") ||
          (fs::exists("temp/renumber") && !fs::is_empty("temp/renumber"))) {
        ADD_FAILURE() << "kill at call " << k << ": the renumbering was left unfinished";
        right = false;
      }
      for (std::uint32_t record = 1; right && record <= count; ++record) {
        if (holdings(record) != own[players[record].Name]) {
          ADD_FAILURE() << "kill at call " << k << ": record " << record << " ("
                        << players[record].Name << ") holds someone else's day";
          right = false;
        }
      }
      return right;
    };
    const auto sort = [&h] {
      h.new_session();
      h.type("Q");
      h.run(editor::PlayerFile);
    };
    points += test::kill_at_every_step(prepare, sort, [&](long k) {
      h.new_session(names[0]);
      EXPECT_EQ(h.run([] { ProcessPlayerDat(); }), -1) << "the next login, after call " << k;
      wrong += check_everyone(k) ? 0 : 1;
    });
    prepare();
    sort();
    EXPECT_TRUE(check_everyone(0));
    EXPECT_STRNE(test::read_records<PlayerData>("player.dat").at(1).Name, names[0].c_str())
        << "sorted";
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_GE(points, 100);
  RecordProperty("kill_points", static_cast<int>(points));
  std::printf("player sort with days: %ld kill points\n", points);
}

// A race writes its top-three line (Used = its runners) before its runners' histories name it, and
// its session plays all the while. A repair in that moment must not count the line again from the
// histories, which do not name it yet: it would free the line, and the next race would take it
// over while eight histories still point at it. The race is stopped just after its line is
// written; the repair leaves topthree.dat alone while someone plays, and once the race is
// recorded, every count agrees with the histories.
TEST(MaintenanceMoney, TheUsedCountsAreNotRebuiltUnderARaceBeingRecorded) {
  test::Harness h;
  write_door({player("Racer", 500.0, h.calendar_time())});
  int ready[2];
  int go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  const pid_t race = fork();
  if (race == 0) {
    door::HoldResult result = door::HoldResult::Failed;
    const door::PlayerHold playing =
        door::PlayerHold::take("Racer", door::HoldKind::Playing, 0, &result);
    DayDat = day_at(0, 0);
    for (int s = 0; s < 8; ++s) {
      DayDat.FinishOrder[s] = static_cast<std::int8_t>(s + 1);
    }
    DayDat.RaceTime = static_cast<std::int32_t>(h.calendar_time());
    HorsesThisRace = 8;
    std::snprintf(DayDatPath, sizeof DayDatPath, "temp/1.dat");
    bool stopped = false;
    test::FaultPlan plan([&](door::FileStep step, const std::string& path) {
      if (!stopped && step == door::FileStep::OpenToWrite &&
          path.find("temp/1.run") != std::string::npos) {
        stopped = true;  // the line is written; its histories are not yet
        char byte = 0;
        (void)!write(ready[1], "x", 1);
        (void)!read(go[0], &byte, 1);
      }
      return door::FileFault::None;
    });
    h.run([] { SaveHorseHistory(8); });
    _exit(0);
  }
  char byte = 0;
  EXPECT_EQ(read(ready[0], &byte, 1), 1);
  const auto lines = test::read_records<TopThreeData>("topthree.dat");
  EXPECT_TRUE(lines.size() == 1 && lines[0].Used == 8) << "the race's line is written";
  const std::string report = check_run(h, true);
  EXPECT_NE(report.find("LEFT  topthree.dat: Used of 1 line disagrees"), std::string::npos)
      << report;
  EXPECT_EQ(report.find("FIXED topthree.dat"), std::string::npos) << report;
  EXPECT_EQ(write(go[1], "x", 1), 1);
  waitpid(race, nullptr, 0);
  EXPECT_EQ(test::read_records<TopThreeData>("topthree.dat").at(0).Used, 8);
  const std::string after = check_run(h, false);
  EXPECT_NE(after.find("OK    topthree.dat: 1 line"), std::string::npos) << after;
}

// A record cut short at the end of player.dat is set aside by the repair, and the next new player
// gets its number: the files of that number go to the backup with it, so that he starts with none
// of them.
TEST(MaintenanceMoney, ARecordSetAsideTakesItsFilesWithIt) {
  test::Harness h;
  write_door({player("Amy", 100.0, h.calendar_time())});
  const PlayerData bob = player("Bob", 300.0, h.calendar_time());
  std::string players = file("player.dat");
  players.append(reinterpret_cast<const char*>(&bob), 30);  // Bob's record, cut short
  test::write_file("player.dat", players);
  test::write_records<DayData>("temp/2.dat", {day_at(0, 120)});
  test::write_records<Bet>("temp/2.bet", {ticket(BetType::Win, 50, 0)});
  const std::string report = check_run(h, true);
  EXPECT_NE(report.find("the files of that record set aside with it (temp/2.dat, temp/2.bet)"),
            std::string::npos)
      << report;
  EXPECT_EQ(file("player.dat").size(), 2 * sizeof(PlayerData));
  EXPECT_FALSE(fs::exists("temp/2.dat"));
  EXPECT_FALSE(fs::exists("temp/2.bet"));
  bool kept = false;
  for (const auto& entry : fs::recursive_directory_iterator("backup")) {
    kept |= entry.path().filename() == "2.bet.bad";
  }
  EXPECT_TRUE(kept) << "Bob's ticket is kept in the backup";
}
