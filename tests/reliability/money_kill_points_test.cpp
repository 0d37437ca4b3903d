// Money under SIGKILL: every step that moves money - buying a ticket (a single, a wheel, a box, a
// daily double, into a new ticket file and onto tickets already bought), settling a race's tickets
// (winners, losers, carried daily doubles, the $5,000 cap), a loan at the bank and the login's
// weekly reset - is run in a child killed just before each of its file-system calls in turn. After
// each kill the player logs in again, as the next access would, and then every file holds either
// exactly what it held before the step or exactly what the finished step leaves: cash, debt,
// tickets, pools, the payoff's progress and the high-score list, to the byte, and nothing is left
// beside them. A payoff is a run of steps, one per ticket: after a kill it stands after one of
// them, and the resumed payoff then pays every winner exactly once. What a kill broke is named (a
// free ticket, a missing stake, a double or a lost payment) and counted.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "betting/bank.h"
#include "betting/betting_menu.h"
#include "betting/ticket_payoff.h"
#include "betting/tickets.h"
#include "common/r250.h"
#include "crowd/crowd.h"
#include "screen/race_screen.h"
#include "session/title_screens.h"
#include "store/day.h"
#include "store/player_file.h"
#include "store/records.h"
#include "store/state.h"
#include "support/file_faults.h"
#include "support/harness.h"
#include "unit/betting_fixture.h"
#include "unit/data_files.h"
#include "unit/play_day_fixture.h"

using namespace game;
namespace fs = std::filesystem;

namespace {

constexpr char kTickets[] = "temp/1.bet";
constexpr char kDoubles[] = "temp/1.dbl";
constexpr char kDayFile[] = "temp/1.dat";
constexpr char kPayoff[] = "temp/1.pay";
constexpr char kScores[] = "highscor.dat";

void put_bytes(const char* name, const void* data, std::size_t size) {
  test::write_file(name, std::string(static_cast<const char*>(data), size));
}

// Every file of the door directory and of temp/ but the log, with its bytes.
using Files = std::map<std::string, std::string>;

Files files_now() {
  Files files;
  for (const char* dir : {".", "temp"}) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir, error)) {
      const std::string name = fs::path(entry.path()).lexically_normal().generic_string();
      if (entry.is_regular_file() && name != "door.log") {
        files[name] = test::file_bytes(name.c_str());
      }
    }
  }
  return files;
}

const std::string& file_in(const Files& files, const std::string& name) {
  static const std::string none;
  const auto it = files.find(name);
  return it == files.end() ? none : it->second;
}

// The money a state holds, read from its files.
struct Figures {
  double cash = 0;
  double debt = 0;
  std::uint64_t pools = 0;
  std::uint8_t credit = 0;
  std::size_t tickets = 0;  // records in the ticket file and the daily-double file
  std::uint32_t settled = 0;
  double settled_cash = 0;
  bool has_payoff = false;
};

Figures figures_of(const Files& files) {
  Figures f;
  const std::string& players = file_in(files, "player.dat");
  if (players.size() >= 2 * sizeof(PlayerData)) {
    PlayerData player{};
    std::memcpy(&player, players.data() + sizeof player, sizeof player);
    f.cash = player.CashOnHand;
    f.debt = player.TotalDebt;
  }
  const std::string& day_bytes = file_in(files, kDayFile);
  if (day_bytes.size() == sizeof(DayData)) {
    DayData day{};
    std::memcpy(&day, day_bytes.data(), sizeof day);
    f.pools = betting::pool_total(day);
    f.credit = day.AvailableCredit;
  }
  f.tickets = (file_in(files, kTickets).size() + file_in(files, kDoubles).size()) / sizeof(Bet);
  const std::string& pay = file_in(files, kPayoff);
  if (pay.size() == sizeof(PayoffProgress)) {
    PayoffProgress progress{};
    std::memcpy(&progress, pay.data(), sizeof progress);
    f.has_payoff = true;
    f.settled = progress.settled;
    f.settled_cash = progress.cash;
  }
  return f;
}

// Kill points where each kind of fault was found, by case, for the message and the counts.
class Faults {
 public:
  void start_case(const std::string& name) { case_ = name; }
  void add(const std::string& kind, long point) {
    ++counts_[kind];
    auto& points = points_[case_ + ": " + kind];
    points.push_back(point);
  }
  std::size_t count(const std::string& kind) const {
    const auto it = counts_.find(kind);
    return it == counts_.end() ? 0 : it->second;
  }
  // "a single: free ticket at points 7-16, 20; a box: missing stake at points 17-53", or "none".
  std::string text() const {
    std::string out;
    for (const auto& [kind, points] : points_) {
      out += (out.empty() ? "" : "; ") + kind + " at points ";
      for (std::size_t k = 0; k < points.size(); ++k) {
        std::size_t last = k;
        while (last + 1 < points.size() && points[last + 1] == points[last] + 1) {
          ++last;
        }
        out += (k == 0 ? "" : ", ") + std::to_string(points[k]) +
               (last > k ? "-" + std::to_string(points[last]) : "");
        k = last;
      }
    }
    return out.empty() ? "none" : out;
  }

 private:
  std::string case_;
  std::map<std::string, std::size_t> counts_;
  std::map<std::string, std::vector<long>> points_;
};

// Where a part of the state stands: as before, as after, or neither (torn).
enum class Stands { Before, After, Neither };

Stands stands(const Files& now, const Files& before, const Files& after,
              const std::vector<std::string>& names) {
  bool is_before = true;
  bool is_after = true;
  for (const std::string& name : names) {
    const bool here = now.count(name) != 0;
    is_before = is_before && here == (before.count(name) != 0) &&
                file_in(now, name) == file_in(before, name);
    is_after =
        is_after && here == (after.count(name) != 0) && file_in(now, name) == file_in(after, name);
  }
  return is_before ? Stands::Before : (is_after ? Stands::After : Stands::Neither);
}

// Names what is wrong with a state that is neither the one before nor the one after a step;
// player_without_day says what a player record saved without its day file means for this step.
std::string torn_kind(const Files& now, const Files& before, const Files& after,
                      const std::string& player_without_day) {
  const Stands player = stands(now, before, after, {"player.dat"});
  const Stands tickets = stands(now, before, after, {kTickets, kDoubles});
  const Stands day = stands(now, before, after, {kDayFile});
  const Stands scores = stands(now, before, after, {kScores});
  const bool tickets_change = stands(after, before, after, {kTickets, kDoubles}) != Stands::Before;
  const bool day_changes = file_in(before, kDayFile) != file_in(after, kDayFile);
  for (const auto& [name, part] : std::map<std::string, Stands>{{"player.dat", player},
                                                                {"the ticket files", tickets},
                                                                {"the day file", day},
                                                                {kScores, scores}}) {
    if (part == Stands::Neither) {
      return name + " torn";
    }
  }
  if (tickets == Stands::After && player == Stands::Before) {
    return "free ticket (on file, cash not taken)";
  }
  if (player == Stands::After && tickets == Stands::Before && tickets_change) {
    return "missing stake (cash taken, no ticket)";
  }
  if (player == Stands::After && day == Stands::Before && day_changes) {
    return player_without_day;
  }
  if (day == Stands::After && player == Stands::Before) {
    return "day file changed, player record not";
  }
  if (scores != player) {
    return "high-score list out of step with the money";
  }
  for (const auto& [name, bytes] : now) {
    if (before.count(name) == 0 && after.count(name) == 0) {
      return name + " left behind";
    }
  }
  return "files out of step";
}

// The player's next access: a login, which finds his record and makes whole a change broken off.
void log_in_again(test::Harness& h) {
  h.new_session();
  h.run([] { ProcessPlayerDat(); });
}

// Sweeps op (prepared by prepare, run in a harness session) with a kill before every file call;
// after each, the next login must find exactly the state before or the state after. Returns the
// number of kill points.
long sweep_one_step(test::Harness& h, const std::function<void()>& prepare,
                    const std::function<void()>& op, const std::string& player_without_day,
                    Faults& faults) {
  prepare();
  const Files before = files_now();
  EXPECT_FALSE(test::killed_at_step(std::numeric_limits<long>::max(), [&] { h.run(op); }));
  log_in_again(h);
  const Files after = files_now();
  EXPECT_TRUE(before != after) << "the step changed nothing";
  return test::kill_at_every_step(
      prepare, [&] { h.run(op); },
      [&](long k) {
        log_in_again(h);
        const Files now = files_now();
        if (now != before && now != after) {
          faults.add(torn_kind(now, before, after, player_without_day), k);
        }
      });
}

// Race `race` open for betting with 200 s to post time, no crowd, player 1 with `cash`; races of 8,
// 10 and 8 horses. Tickets already bought are on file as given.
void open_betting(test::Harness& h, std::uint8_t race, double cash, const std::vector<Bet>& bought,
                  const std::vector<Bet>& carried) {
  h.new_session();
  play_day::set_up_day({8, 10, 8});
  fs::remove_all("temp");
  fs::create_directories("temp");
  PDat.CashOnHand = cash;
  play_day::write_players();
  DayDat.RacesCompleted = race;
  DayDat.ToPostTime = 200;
  DayDat.SpectatorBetsToMake = 0;  // the crowd stays home
  DayDat.TotalBets_Win = 40;       // money bought earlier
  DayDat.Win[1] = 40;
  HorsesThisRace = static_cast<std::uint8_t>(race == 1 ? 10 : 8);
  put_bytes(kDayFile, &DayDat, sizeof DayDat);
  if (!bought.empty()) {
    test::write_records(kTickets, bought);
  }
  if (!carried.empty()) {
    test::write_records(kDoubles, carried);
  }
  hscore list[3] = {};
  std::snprintf(list[0].Name, sizeof list[0].Name, "Big Winner");
  list[0].NetWorth = 4800.0;
  list[0].LastTimePlayed = static_cast<std::int32_t>(h.calendar_time());
  list[2] = list[0];
  put_bytes(kScores, list, sizeof list);
  Ticket = Bet{};
  ClockSpeed = 1;
  r250_init(11);
  restart_post_time_clock();
  restart_crowd_schedule();
}

}  // namespace

TEST(MoneyKillPoints, BuyingATicketIsChargedPooledAndFiledTogether) {
  struct Case {
    const char* name;
    std::uint8_t race;
    const char* keys;  // from the base amount; a blank amount closes the window
    std::vector<Bet> bought;
    std::vector<Bet> carried;
  };
  const Bet earlier = betting::ticket(0, 20, 1, {}, {});
  const Bet earlier_double = betting::ticket(8, 2, 3, {4}, {});
  const std::vector<Case> cases = {
      {"a single into a new ticket file", 0, "5\rW3\rY\r", {}, {}},
      {"a single onto tickets bought", 1, "7\rP4\rY\r", {earlier, earlier}, {}},
      {"a quinella wheel", 0, "2\rQW3\rall\rY\r", {earlier}, {}},
      {"an exacta box", 1, "5\rEB2\r5\rY\r", {earlier}, {}},
      {"a trifecta wheel", 2, "2\rTW1\r2,3\r2,3,4\rY\r", {}, {}},
      {"a daily double into new files", 0, "3\rDS2\r2\rY\r", {}, {}},
      {"a daily double wheel onto tickets bought",
       0,
       "3\rDW2\rALL\rY\r",
       {earlier, earlier_double},
       {earlier_double}},
  };
  long points = 0;
  Faults faults;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    faults.start_case(c.name);
    test::Harness h;
    const auto prepare = [&] {
      open_betting(h, c.race, 300.0, c.bought, c.carried);
      h.type_when("Base Amount of Bet:", c.keys);
    };
    const long here = sweep_one_step(
        h, prepare, [] { BettingWindow(); }, "missing stake (cash taken, not in the pools)",
        faults);
    std::cout << "[ money    ] " << c.name << ": " << here << " kill points\n";
    points += here;
  }
  std::cout << "[ money    ] purchases: " << points << " kill points; " << faults.text() << "\n";
  EXPECT_EQ(faults.count("free ticket (on file, cash not taken)"), 0u);
  EXPECT_EQ(faults.count("missing stake (cash taken, no ticket)"), 0u);
  EXPECT_EQ(faults.count("missing stake (cash taken, not in the pools)"), 0u);
  EXPECT_EQ(faults.text(), "none");
  EXPECT_GE(points, 100);
  RecordProperty("kill_points", static_cast<int>(points));
}

TEST(MoneyKillPoints, ALoanRaisesCashDebtAndCreditTogether) {
  Faults faults;
  long points = 0;
  for (const double cash : {20.0, 0.0}) {
    faults.start_case(cash > 0 ? "a loan" : "a loan with no cash");
    test::Harness h;
    const auto prepare = [&] {
      open_betting(h, 1, cash, {betting::ticket(0, 20, 1, {}, {})}, {});
      PDat.TotalDebt = 50;
      DayDat.AvailableCredit = 200;
      play_day::write_players();
      put_bytes(kDayFile, &DayDat, sizeof DayDat);
      h.type_when("you want to borrow", "150\r");
    };
    points += sweep_one_step(
        h, prepare, [] { GoToBank(); }, "loan not taken from the day's credit line", faults);
  }
  std::cout << "[ money    ] loans: " << points << " kill points; " << faults.text() << "\n";
  EXPECT_EQ(faults.text(), "none");
  RecordProperty("kill_points", static_cast<int>(points));
}

TEST(MoneyKillPoints, TheWeeklyResetLandsWithTheNewDay) {
  Faults faults;
  faults.start_case("the weekly reset");
  test::Harness h;
  const auto prepare = [&] {
    // Last week's player, with an unfinished day: a race open with a ticket on it.
    open_betting(h, 1, 3210.55, {betting::ticket(0, 20, 1, {}, {})}, {});
    PDat.TotalDebt = 150;
    PDat.LastTimePlayed = static_cast<std::int32_t>(h.calendar_time() - 8 * 86400);
    play_day::write_players();
    reset_day_state();
    fs::copy_file(TROTT_SOURCE_DIR "/data/online.hlp", "online.hlp",
                  fs::copy_options::overwrite_existing);  // the new week's help is shown
    h.type_when("Good luck!", " ");
  };
  const long points = sweep_one_step(
      h, prepare,
      [] {
        ProcessPlayerDat();
        check_week_and_day();
      },
      "weekly reset without the new day", faults);
  const Figures after = figures_of(files_now());
  EXPECT_DOUBLE_EQ(after.cash, 1000.0);
  EXPECT_DOUBLE_EQ(after.debt, 0.0);
  std::cout << "[ money    ] weekly reset: " << points << " kill points; " << faults.text() << "\n";
  EXPECT_EQ(faults.text(), "none");
  RecordProperty("kill_points", static_cast<int>(points));
}

namespace {

using betting::results;

// A race's payoff: the tickets on file, and the cash after each settled position as the payoff
// reaches it (settled count, cash).
struct Payoff {
  const char* name;
  std::uint8_t race;
  double cash;
  std::vector<Bet> tickets;
  std::vector<Bet> carried;
  std::uint32_t settled = 0;  // positions a payoff broken off earlier settled, with cash left
};

// (settled positions, cash) after each position the payoff settles from where it starts, the
// start itself first when an earlier payoff left its progress.
std::vector<std::pair<std::uint32_t, double>> expected_steps(const Payoff& p) {
  std::vector<std::pair<std::uint32_t, double>> steps;
  double cash = p.cash;
  std::uint32_t position = 0;
  if (p.settled > 0) {
    steps.emplace_back(p.settled, cash);
  }
  const auto settle = [&](const Bet& bet) {
    if (position < p.settled) {
      return;
    }
    cash += settle_ticket(bet, results(), 6).amount;
    if (cash >= kCashCap) {
      cash = kCashCap;
    }
    steps.emplace_back(position + 1, cash);
  };
  for (const Bet& bet : p.tickets) {
    if (!is_two_race_bet(bet.Type)) {
      settle(bet);
    }
    ++position;
  }
  for (const Bet& bet : p.race == 1 ? p.carried : std::vector<Bet>{}) {
    settle(bet);
    ++position;
  }
  return steps;
}

void prepare_payoff(test::Harness& h, const Payoff& p) {
  open_betting(h, p.race, p.cash, p.tickets, p.carried);
  DayDat.ToPostTime = 0;
  DayDat.DailyDoubleRace1 = 6;
  put_bytes(kDayFile, &DayDat, sizeof DayDat);
  if (p.settled > 0) {
    const PayoffProgress progress{p.race, p.settled, p.cash};
    put_bytes(kPayoff, &progress, sizeof progress);
  }
  Payoffs = results();
}

}  // namespace

TEST(MoneyKillPoints, ThePayoffPaysEveryWinnerExactlyOnce) {
  using betting::ticket;
  const std::vector<Payoff> payoffs = {
      {"first race, reaching the cap",
       0,
       4940.0,
       {ticket(0, 5, 4, {}, {}), ticket(0, 5, 2, {}, {}), ticket(8, 2, 6, {2}, {}),
        ticket(2, 4, 0, {}, {}), ticket(5, 10, 2, {4}, {}), ticket(1, 2, 7, {}, {})},
       {}},
      {"second race with the carried daily doubles",
       1,
       800.0,
       {ticket(0, 5, 2, {}, {}), ticket(5, 2, 4, {2}, {}), ticket(2, 4, 0, {}, {})},
       {ticket(8, 2, 6, {2}, {}), ticket(8, 2, 6, {4}, {}), ticket(12, 6, 6, {1, 2}, {})}},
      {"second race resumed after four positions",
       1,
       900.0,
       {ticket(0, 5, 2, {}, {}), ticket(5, 2, 4, {2}, {}), ticket(2, 4, 0, {}, {})},
       {ticket(8, 2, 6, {2}, {}), ticket(8, 2, 6, {4}, {}), ticket(12, 6, 6, {1, 2}, {})},
       4},
  };
  Faults faults;
  long points = 0;
  for (const Payoff& p : payoffs) {
    SCOPED_TRACE(p.name);
    faults.start_case(p.name);
    const auto steps = expected_steps(p);
    ASSERT_FALSE(steps.empty());
    test::Harness h;
    const auto prepare = [&] { prepare_payoff(h, p); };
    const long here = test::kill_at_every_step(
        prepare, [&] { h.run([] { PayTickets(); }); },
        [&](long k) {
          log_in_again(h);
          const Figures now = figures_of(files_now());
          // Standing after one settled position (or before the first): the cash on file is the
          // cash the payoff reached there.
          bool is_whole = p.settled == 0 && !now.has_payoff && now.cash == p.cash;
          for (const auto& [settled, cash] : steps) {
            is_whole = is_whole || (now.has_payoff && now.settled == settled &&
                                    now.settled_cash == cash && now.cash == cash);
          }
          if (!is_whole) {
            faults.add(now.has_payoff && now.cash != now.settled_cash
                           ? "cash out of step with the payoff's progress"
                           : "payoff torn",
                       k);
          }
          // The payoff resumed at the next post time finishes it: every winner paid once.
          h.run([] {
            Payoffs = results();
            PayTickets();
          });
          const double paid = figures_of(files_now()).cash;
          if (paid > steps.back().second + 0.001) {
            faults.add("double payment", k);
          } else if (paid < steps.back().second - 0.001) {
            faults.add("lost payment", k);
          }
        });
    prepare();
    h.run([] { PayTickets(); });
    EXPECT_NEAR(PDat.CashOnHand, steps.back().second, 1e-6) << "the payoff run through";
    std::cout << "[ money    ] " << p.name << ": " << here << " kill points\n";
    points += here;
  }
  std::cout << "[ money    ] payoffs: " << points << " kill points; " << faults.text() << "\n";
  EXPECT_EQ(faults.count("double payment"), 0u);
  EXPECT_EQ(faults.count("lost payment"), 0u);
  EXPECT_EQ(faults.text(), "none");
  EXPECT_GE(points, 100);
  RecordProperty("kill_points", static_cast<int>(points));
}
