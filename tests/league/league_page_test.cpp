// The league's page on the closing screen, in the test harness: nothing at all without
// league.cfg; the top ten and the caller's place with a current league.dat; and no page but one
// log line when league.dat is missing, stale, damaged or another board's.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "door.h"
#include "ftn_address.h"
#include "league_dat.h"
#include "session/league_page.h"
#include "session/title_screens.h"
#include "store/high_scores.h"
#include "store/state.h"
#include "support/harness.h"

namespace fs = std::filesystem;

namespace {

constexpr char kConfig[] =
    "Role node\nLeague Paddock\nAddress 21:1/101\nBBSName Second BBS\nKeyFile k\nInbound .\n"
    "Outbound out\nHub 21:1/100 AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=\n";

void spit(const char* name, const std::string& bytes) {
  // The temporary stream closes at the end of the statement, so the bytes are in the file before a
  // session reads it.
  std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
}

std::string slurp(const char* name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Standings of the harness's week (2024-01-07) for board 21:1/101.
league::Standings standings() {
  league::Standings s;
  s.league = "Paddock";
  s.week = {2024, 1, 7};
  s.sequence = 9;
  s.board = {21, 1, 101};
  s.bbs_name = "Second BBS";
  s.boards = 117;
  s.players = 48210;
  // Worth falls by 1000 cents with each rank: rank 1 has 1000000 - 1000 = 999000 cents, shown as
  // $9,990.00.
  for (std::uint32_t k = 1; k <= 10; ++k) {
    s.top.push_back({k,
                     1000000 - k * 1000,
                     {21, 1, static_cast<std::uint16_t>(100 + k)},
                     "Board " + std::to_string(k),
                     "Player " + std::to_string(k)});
  }
  s.top[2].name = "Evil\x1b[2J";  // another board's name with a control sequence in it
  // Rank 31 lies outside the top ten, so the caller's place has to come from own.
  s.own.push_back({31, 500000, "Test Player"});
  return s;
}

// league.dat holding the given weeks.
std::string dat_of(const std::vector<league::Standings>& weeks) {
  league::LeagueFile file;
  for (const league::Standings& s : weeks) {
    // The current week is fixed here, so an older week in s is filed as a past one and leaves the
    // current week without standings.
    league::install_week(file, s, {2024, 1, 7});
  }
  return league::format_league_dat(file);
}

std::string dat_of(const league::Standings& s) {
  return dat_of(std::vector<league::Standings>{s});
}

std::set<std::string> directory() {
  std::set<std::string> names;
  // Walking from "." gives paths that start with ./, hence the ./door.log in the first test.
  for (const auto& e : fs::recursive_directory_iterator(".")) {
    names.insert(e.path().string());
  }
  return names;
}

// Turns on the log file that these tests compare, and sets the name under which the caller is
// looked for in own. The tests call it after making the harness, and once more after new_session.
void set_up_caller(const char* name) {
  od_control.od_logfile_disable = false;
  std::snprintf(game::PDat.Name, sizeof game::PDat.Name, "%s", name);
}

// What a session that shows nothing sends and logs: its opening and closing only.
struct Baseline {
  std::string wire;
  std::string log;
};

Baseline empty_session() {
  test::Harness h;
  set_up_caller("Test Player");
  h.run([] {});
  // The return value is built before h is destroyed, so the log is read while the harness still
  // exists.
  return {h.wire(), slurp("door.log")};
}

}  // namespace

TEST(LeaguePage, WithoutLeagueCfgNothingAtAll) {
  const Baseline baseline = empty_session();
  test::Harness h;
  set_up_caller("Test Player");
  spit("league.dat", dat_of(standings()));  // present, but no league.cfg
  // Listed after league.dat is written and before the run, so a file left by the page would show
  // up; door.log is added below because the session writes it.
  const auto files = directory();
  const auto start_ms = h.now_ms();
  EXPECT_EQ(h.run(game::ShowLeaguePage), -1);
  EXPECT_EQ(h.wire(), baseline.wire) << "not a byte to the caller";
  EXPECT_EQ(h.now_ms(), start_ms) << "no wait";
  EXPECT_EQ(slurp("door.log"), baseline.log) << "not even a log line";
  std::set<std::string> with_log = files;
  with_log.insert("./door.log");
  EXPECT_EQ(directory(), with_log) << "no file written";
}

TEST(LeaguePage, ShowsTheTopTenAndTheCallersPlace) {
  struct Case {
    const char* caller;
    const char* place;
  };
  // Both callers see the same ten rows; Newcomer has no row in own and gets the other sentence.
  for (const Case c : {Case{"Test Player", "31st of 48,210 players on 117 boards"},
                       Case{"Newcomer", "not ranked yet"}}) {
    test::Harness h;
    set_up_caller(c.caller);
    spit("league.cfg", kConfig);
    spit("league.dat", dat_of(standings()));
    h.type_when("Press any key", " ");
    EXPECT_EQ(h.run([&] {
      game::ShowLeaguePage();
      EXPECT_TRUE(h.screen_shows("Paddock League Standings")) << h.screen_dump();
    }),
              -1);
    EXPECT_TRUE(h.screen_shows("Week of 2024-01-07: 48,210 players on 117 boards"))
        << h.screen_dump();
    // Rank k stands on row 6 + k, so ranks 1, 3 and 10 are on rows 7, 9 and 16. The rank and its
    // point take six columns from column 3, which puts the name at column 9.
    EXPECT_EQ(h.text_at(7, 3, 16), "   1. Player 1  ");
    EXPECT_EQ(h.attr_at(7, 9), 0x0E);
    EXPECT_EQ(h.text_at(9, 9, 8), "Evil[2J ") << "control bytes never reach the caller";
    // The page may send escape sequences of its own, so the search is for an ESC right behind the
    // name.
    EXPECT_EQ(h.wire().find("Evil\x1b"), std::string::npos);
    EXPECT_EQ(h.row_text(16).substr(2, 15), "  10. Player 10");
    EXPECT_TRUE(h.screen_shows("Board 1 ")) << h.screen_dump();
    EXPECT_TRUE(h.screen_shows("$9,990.00"));
    EXPECT_TRUE(h.screen_shows(std::string("Your place in the league: ") + c.place))
        << h.screen_dump();
  }
  // The page's pause ends by itself after 30 seconds.
  test::Harness h;
  set_up_caller("Test Player");
  spit("league.cfg", kConfig);
  spit("league.dat", dat_of(standings()));
  // No key is queued here, so the pause has to run out on the harness's clock; the bounds allow a
  // second either side of 30.
  const auto start_s = h.calendar_time();
  h.run(game::ShowLeaguePage);
  EXPECT_GE(h.calendar_time() - start_s, 29);
  EXPECT_LE(h.calendar_time() - start_s, 31);
}

TEST(LeaguePage, MissingStaleDamagedOrForeignShowsNothingAndLogsOneLine) {
  league::Standings stale = standings();
  stale.week = {2023, 12, 24};
  league::Standings foreign = standings();
  // The board is the one difference from good: node 102 where kConfig has 101.
  foreign.board = {21, 1, 102};
  const std::string good = dat_of(standings());
  struct Case {
    std::string dat;  // "" = no league.dat
    const char* says;
  };
  // Each row breaks one condition while league.cfg stays valid. The third loses the last 9 bytes
  // of a file that is otherwise good.
  const Case cases[] = {
      {"", "is missing"},
      {dat_of(stale), "is stale: no standings of the week of 2024-01-07"},
      {good.substr(0, good.size() - 9), "is damaged"},
      {dat_of(foreign), "another league or board"},
  };
  const Baseline baseline = empty_session();
  for (const Case& c : cases) {
    test::Harness h;
    set_up_caller("Test Player");
    spit("league.cfg", kConfig);
    if (!c.dat.empty()) {
      spit("league.dat", c.dat);
    }
    EXPECT_EQ(h.run(game::ShowLeaguePage), -1);
    EXPECT_EQ(h.wire(), baseline.wire) << c.says;
    const std::string log = slurp("door.log");
    const std::size_t line_end = log.find('\n');
    // Without this stop a missing newline would make line_end + 1 wrap to 0, and the whole log
    // would be compared below.
    ASSERT_NE(line_end, std::string::npos);
    // The page's line comes first in the log, before what an empty session writes, so the rest
    // must equal the baseline.
    EXPECT_EQ(log.substr(line_end + 1), baseline.log) << "one line more than a plain session";
    EXPECT_NE(log.find("League page not shown:"), std::string::npos) << log;
    EXPECT_NE(log.substr(0, line_end).find(c.says), std::string::npos) << log;
  }
  // A broken league.cfg is one log line too, with the line that is wrong.
  test::Harness h;
  set_up_caller("Test Player");
  spit("league.cfg", std::string(kConfig) + "Colour blue\n");
  spit("league.dat", good);
  EXPECT_EQ(h.run(game::ShowLeaguePage), -1);
  EXPECT_EQ(h.wire(), baseline.wire);
  EXPECT_NE(slurp("door.log").find("league.cfg line 9: unknown keyword"), std::string::npos);
}

// The page comes after the board's own high-roller list, at the very end of the closing screen.
TEST(LeaguePage, FollowsTheHighRollerListOnTheClosingScreen) {
  test::Harness h;
  set_up_caller("Test Player");
  game::PDat.CashOnHand = 1000.0;
  spit("league.cfg", kConfig);
  spit("league.dat", dat_of(standings()));
  // This first session puts a score on the high-roller list, so the closing screen of the second
  // has a list to show before the page.
  h.run([] { game::UpdateHighScores(1000.0); });
  h.new_session();
  set_up_caller("Test Player");
  bool list_first = false;
  // Both screens wait for a key, and each key is tied to its own heading.
  h.type_when("HIGH ROLLERS LIST", " ");
  h.type_when("Paddock League Standings", " ");
  EXPECT_EQ(h.run([&] {
    game::EndTitleScreen();
    // Taken inside the session, before its closing output, so it tells what EndTitleScreen itself
    // leaves on the screen.
    list_first = h.screen_shows("Paddock League Standings");
  }),
            -1);
  EXPECT_TRUE(list_first) << h.screen_dump();
  const std::string& wire = h.wire();
  // find gives npos for a missing text, which is larger than a real position, so this line alone
  // would pass without the league page; list_first covers that case.
  EXPECT_LT(wire.find("HIGH ROLLERS LIST"), wire.find("Paddock League Standings"));
}
