// The league as boards run it week after week: a player who logs in on Sunday keeps the lead he
// ended the week with; on Monday every board shows last week's winners; a clock a little off never
// blanks or misdates the standings, and one far off is refused with the difference; two leagues
// share a board; a run killed at any file-system call leaves the next to finish the work; links
// planted in the inbound or at a scratch name are never followed; a board joins without e-mail;
// a board that is removed is told so.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "door.h"
#include "door_login.h"
#include "league_fixture.h"
#include "league_text.h"
#include "session/league_page.h"
#include "store/state.h"
#include "support/harness.h"
#include "unit/data_files.h"

using namespace league_test;

namespace {

// Saturday 2024-01-13 20:00 UTC, the last evening of the week of 2024-01-07, and what follows.
constexpr std::int64_t kSaturday = 1705176000;
constexpr std::int64_t kSunday = kSaturday + 14 * 3600;  // Sunday 10:00, the week of 2024-01-14
constexpr std::int64_t kMonday = kSaturday + 40 * 3600;  // Monday 12:00

const std::vector<Player> kWeekend = {{"Leader", 5000.0, 0.0, kSaturday},
                                      {"Runner", 3000.0, 0.0, kSaturday},
                                      {"Third", 2000.0, 0.0, kSaturday}};

// The first of the week's top ten; an empty entry when there is none.
league::RankedPlayer leader(const std::optional<league::Standings>& s) {
  return s && !s->top.empty() ? s->top.front() : league::RankedPlayer{};
}

}  // namespace

TEST(LeagueSeason, ASundayLoginKeepsTheWeeksLead) {
  League league(1);
  write_players(league.node(0).dir, kWeekend);
  league.exchange(kSaturday + 3600);
  EXPECT_EQ(leader(installed(league.node(0), kSaturday)).name, "Leader");

  // Sunday morning Leader plays again: the door gives him his new week's $1,000, and records the
  // $5,000 he ended last week with before it does.
  log_in(league.node(0), "Leader", kSunday);
  ASSERT_TRUE(fs::exists(league.node(0).dir / "league.closing"));
  league.exchange(kSunday + 3600);
  const auto last_week = installed(league.node(0), kSaturday);
  ASSERT_TRUE(last_week);
  EXPECT_EQ(leader(last_week).name, "Leader") << "still first in the week he led";
  EXPECT_EQ(leader(last_week).cents, 500000);
  EXPECT_EQ(last_week->players, 3u);
  const auto this_week = installed(league.node(0), kSunday);
  ASSERT_TRUE(this_week);
  EXPECT_EQ(this_week->players, 1u);
  EXPECT_EQ(leader(this_week).cents, 100000) << "the new week starts from the reset";
  EXPECT_NE(slurp(league.node(0).dir / "league.asc").find("Last week"), std::string::npos);
}

TEST(LeagueSeason, WithoutALeagueCfgTheResetRecordsNothing) {
  League league(1);
  write_players(league.node(0).dir, kWeekend);
  fs::remove(league.node(0).dir / "league.cfg");
  log_in(league.node(0), "Leader", kSunday);
  EXPECT_FALSE(fs::exists(league.node(0).dir / "league.closing"));
}

TEST(LeagueSeason, MondayShowsLastWeeksWinners) {
  League league(2, true);
  write_players(league.hub().dir, {{"Hubert", 4000.0, 0.0, kSaturday}});
  write_players(league.node(0).dir, kWeekend);
  write_players(league.node(1).dir, {{"Zed", 7000.0, 0.0, kSaturday}});
  league.exchange(kSaturday + 3600);
  // Monday: nobody has played the new week yet, nothing new has come; the nodes' hourly receive
  // writes the bulletins and the page for the new week.
  for (int k = 0; k < 2; ++k) {
    ASSERT_EQ(league.run(league.node(k), "receive", kMonday), 0) << league.err();
  }
  const std::string asc = slurp(league.node(0).dir / "league.asc");
  const std::size_t last = asc.find("Last week, the week of 2024-01-07: the winners");
  ASSERT_NE(last, std::string::npos) << asc;
  EXPECT_NE(asc.find("the high rollers of the week of 2024-01-14"), std::string::npos) << asc;
  EXPECT_LT(asc.find("No scores have come in yet this week."), last);
  EXPECT_NE(asc.find("  1.  Zed", last), std::string::npos) << asc;
  EXPECT_NE(asc.find("Node 2 BBS", last), std::string::npos);
  EXPECT_NE(asc.find("$7,000.00", last), std::string::npos);
  EXPECT_NE(slurp(league.node(1).dir / "league.ans").find("Last week"), std::string::npos);
  EXPECT_NE(slurp(league.node(0).dir / "league.html").find("<h2>Last week</h2>"),
            std::string::npos);

  // The callers' page on Monday: last week's final top ten, and the caller's place in it.
  test::Harness h("Runner");
  fs::copy_file(league.node(0).dir / "league.cfg", "league.cfg");
  fs::copy_file(league.node(0).dir / "league.dat", "league.dat");
  spit("league.cfg", slurp("league.cfg") + "DoorDir .\n");
  h.set_calendar_time(kMonday);
  std::snprintf(game::PDat.Name, sizeof game::PDat.Name, "Runner");
  h.type_when("Press any key", " ");
  h.run([&] {
    game::ShowLeaguePage();
    EXPECT_TRUE(
        h.screen_shows("Last week, the week of 2024-01-07: the winners of 5 players on 3 "
                       "boards"))
        << h.screen_dump();
    EXPECT_TRUE(h.screen_shows("1. Zed")) << h.screen_dump();
    EXPECT_TRUE(h.screen_shows("Your place last week: 4th of 5 players on 3 boards"))
        << h.screen_dump();
  });
}

namespace {

bool log_has(const Board& board, const std::string& text) {
  return board.log().find(text) != std::string::npos;
}

}  // namespace

// Node 1's clock runs two hours fast. On Saturday evening it already lives in the next week: its
// players have had their reset and it sends last week's final scores and the new week's. Nothing
// is blanked or misdated: every board keeps showing this week, each knows the next. A clock four
// hours fast is refused, and the log says by how much.
TEST(LeagueSeason, ASkewedClockNeitherBlanksNorMisdates) {
  League league(2);
  write_players(league.node(0).dir, kWeekend);
  write_players(league.node(1).dir, {{"Zed", 7000.0, 0.0, kSaturday}});
  const std::int64_t evening = kSaturday + 3 * 3600;  // 23:00, true time
  league.exchange(evening - 2 * 3600);
  log_in(league.node(0), "Leader", evening + 2 * 3600);  // 01:00 Sunday by node 1's clock
  ASSERT_EQ(league.run(league.node(0), "send", evening + 2 * 3600), 0) << league.err();
  ASSERT_EQ(league.run(league.node(1), "send", evening), 0) << league.err();
  league.deliver();
  ASSERT_EQ(league.run(league.hub(), "hub", evening), 0) << league.err();
  league.deliver();
  ASSERT_EQ(league.run(league.node(0), "receive", evening + 2 * 3600), 0) << league.err();
  ASSERT_EQ(league.run(league.node(1), "receive", evening), 0) << league.err();

  const auto on_time = installed(league.node(1), evening);
  ASSERT_TRUE(on_time);
  EXPECT_EQ(on_time->players, 4u)
      << "this week's standings stand on the board with the right clock";
  EXPECT_EQ(leader(on_time).name, "Zed");
  EXPECT_NE(slurp(league.node(1).dir / "league.asc").find("week of 2024-01-07"), std::string::npos);
  const auto ahead = installed(league.node(1), evening + 86400);
  ASSERT_TRUE(ahead) << "the next week is kept for when it comes";
  EXPECT_EQ(ahead->players, 1u);
  const auto fast = installed(league.node(0), evening + 2 * 3600);
  ASSERT_TRUE(fast);
  EXPECT_EQ(leader(fast).cents, 100000) << "node 1 shows its own new week";
  EXPECT_EQ(leader(installed(league.node(0), evening)).cents, 700000) << "and last week's";

  // Four hours fast: refused, with the difference in the log.
  ASSERT_EQ(league.run(league.node(1), "send", evening + 4 * 3600 + 60), 0);
  league.deliver();
  EXPECT_EQ(league.run(league.hub(), "hub", evening), 1);
  EXPECT_TRUE(log_has(league.hub(), "rejected: built 4 h 1 min ahead of this board's clock"))
      << league.hub().log();
  EXPECT_EQ(installed(league.node(1), evening)->players, 4u);
}

// A board in two leagues: league.cfg and league-second.cfg, one inbound and one outbound between
// them, each league with its own spool, state, log and standings files.
TEST(LeagueSeason, TwoLeaguesShareABoard) {
  League league(1);
  for (Board* b : {&league.hub(), &league.node(0)}) {
    std::string text = slurp(b->dir / "league.cfg");
    text.replace(text.find("League TestLeague"), 17, "League SecondLeague");
    spit(b->dir / "league-second.cfg", text);
  }
  write_players(league.node(0).dir, kWeekend);
  const auto run_both = [&](const Board& b, const std::string& verb) {
    EXPECT_EQ(league.run(b, verb), 0) << league.err();
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(league::run_league({verb, (b.dir / "league-second.cfg").string()}, kWednesday + 60,
                                 out, err),
              0)
        << err.str();
  };
  // The second league's scores wait in the hub's inbound while the first league's run goes by.
  run_both(league.node(0), "send");
  league.deliver();
  ASSERT_EQ(league.run(league.hub(), "hub"), 0) << league.err();
  EXPECT_FALSE(fs::exists(league.hub().inbound() / "bad")) << "the other league's packet is left";
  EXPECT_EQ(files_in(league.hub().inbound()).size(), 1u);
  std::ostringstream out;
  std::ostringstream err;
  ASSERT_EQ(league::run_league({"hub", (league.hub().dir / "league-second.cfg").string()},
                               kWednesday + 60, out, err),
            0)
      << err.str();
  EXPECT_TRUE(files_in(league.hub().inbound()).empty());
  league.deliver();
  run_both(league.node(0), "receive");
  EXPECT_FALSE(fs::exists(league.node(0).inbound() / "bad"));
  const auto first = installed_file(league.node(0));
  const auto second = installed_file(league.node(0), "league-second");
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  EXPECT_EQ(first->league, "TestLeague");
  EXPECT_EQ(second->league, "SecondLeague");
  for (const char* name : {"league-second.asc", "league-second.ans", "league-second.html",
                           "league-second.log", "league-second.spool/state"}) {
    EXPECT_TRUE(fs::exists(league.node(0).dir / name)) << name;
  }
  // The door shows a page for each.
  test::Harness h("Leader");
  for (const char* file : {"league.cfg", "league-second.cfg", "league.dat", "league-second.dat"}) {
    fs::copy_file(league.node(0).dir / file, file);
  }
  for (const char* file : {"league.cfg", "league-second.cfg"}) {
    spit(file, slurp(file) + "DoorDir .\n");
  }
  std::snprintf(game::PDat.Name, sizeof game::PDat.Name, "Leader");
  h.type_when("TestLeague League Standings", " ");
  h.type_when("SecondLeague League Standings", " ");
  h.run(game::ShowLeaguePage);
  EXPECT_NE(h.wire().find("TestLeague League Standings"), std::string::npos);
  EXPECT_NE(h.wire().find("SecondLeague League Standings"), std::string::npos);
}

namespace {

// Every directory and file below dir, with the files' bytes (a directory's are empty).
std::map<std::string, std::string> tree(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(e.path(), dir).string();
    if (e.is_directory()) {
      files[name + "/"] = "";
    } else if (e.is_regular_file()) {
      files[name] = slurp(e.path());
    }
  }
  return files;
}

void restore(const fs::path& dir, const std::map<std::string, std::string>& files) {
  fs::remove_all(dir);
  for (const auto& [name, bytes] : files) {
    if (name.back() == '/') {
      fs::create_directories(dir / name);
      continue;
    }
    fs::create_directories((dir / name).parent_path());
    spit(dir / name, bytes);
    if (fs::path(name).filename() == "secret.key") {
      fs::permissions(dir / name, fs::perms::owner_read | fs::perms::owner_write);
    }
  }
}

// Kills verb on board at its first, second, third ... file-system call, each time from the same
// start; after each kill, finish() runs what the boards run next and checks what they show.
// Returns the number of kill points.
long kill_everywhere(League& league, const Board& board, const std::string& verb,
                     const std::function<void(long)>& finish) {
  const std::map<std::string, std::string> start = tree(league.root());
  long points = 0;
  for (long k = 1;; ++k) {
    restore(league.root(), start);
    if (!test::killed_at_step(k, [&] { league.run(board, verb); })) {
      break;
    }
    ++points;
    finish(k);
  }
  restore(league.root(), start);
  return points;
}

}  // namespace

// A run killed at any file-system call of hub or receive leaves the next run to queue and install
// standings with every packet accepted so far: no week is lost to packets already moved, and no
// attach list is left empty or without another program's line.
TEST(LeagueSeason, AKillAtAnyPointOfHubOrReceiveLosesNothing) {
  League league(2);
  write_players(league.node(0).dir, kWeekend);
  write_players(league.node(1).dir, {{"Zed", 7000.0, 0.0, kWednesday}});
  for (int k = 0; k < 2; ++k) {
    ASSERT_EQ(league.run(league.node(k), "send"), 0);
  }
  league.deliver();
  // Another program's attach waits for node 1 in the hub's outbound.
  spit(league.hub().outbound() / "00010065.flo", "#/tmp/netmail.pkt\n");
  const long hub_points = kill_everywhere(league, league.hub(), "hub", [&](long k) {
    const std::string flo = slurp(league.hub().outbound() / "00010065.flo");
    EXPECT_EQ(flo.rfind("#/tmp/netmail.pkt\n", 0), 0u) << "after a kill at call " << k;
    ASSERT_EQ(league.run(league.hub(), "hub", kWednesday + 60), 0) << k << league.err();
    league.deliver();
    for (int n = 0; n < 2; ++n) {
      ASSERT_EQ(league.run(league.node(n), "receive", kWednesday + 60), 0) << k << league.err();
      const auto s = installed(league.node(n));
      ASSERT_TRUE(s) << "after a kill at call " << k;
      EXPECT_EQ(s->players, 4u) << "after a kill at call " << k;
      EXPECT_EQ(s->boards, 2u) << "after a kill at call " << k;
    }
  });
  EXPECT_GT(hub_points, 20);
  std::cout << "hub: " << hub_points << " kill points\n";

  ASSERT_EQ(league.run(league.hub(), "hub"), 0);
  league.deliver();
  const long receive_points = kill_everywhere(league, league.node(0), "receive", [&](long k) {
    ASSERT_EQ(league.run(league.node(0), "receive", kWednesday + 60), 0) << k << league.err();
    const auto s = installed(league.node(0));
    ASSERT_TRUE(s) << "after a kill at call " << k;
    EXPECT_EQ(s->players, 4u);
    EXPECT_EQ(slurp(league.node(0).dir / "league.asc").find("No scores"), std::string::npos);
  });
  EXPECT_GT(receive_points, 10);
  std::cout << "receive: " << receive_points << " kill points\n";

  const long send_points = kill_everywhere(league, league.node(1), "send", [&](long k) {
    ASSERT_EQ(league.run(league.node(1), "send", kWednesday + 60), 0) << k << league.err();
    const std::string flo = slurp(league.node(1).outbound() / "00010064.flo");
    EXPECT_EQ(std::count(flo.begin(), flo.end(), '\n'), 1) << "after a kill at call " << k;
    EXPECT_TRUE(fs::exists(last_queued(league.node(1)))) << "after a kill at call " << k;
  });
  EXPECT_GT(send_points, 5);
  std::cout << "send: " << send_points << " kill points\n";
}

// A link in the inbound is never read through: the packet it points to cannot be changed after the
// check, because nothing but the bytes read and checked is kept. A kept packet changed in the spool
// is caught at the next merge. A link at a scratch name is replaced, never written through.
TEST(LeagueSeason, LinksAreNeverFollowed) {
  League league(1);
  write_players(league.node(0).dir, kWeekend);
  const std::string packet = queued_scores(league, 0);
  const fs::path elsewhere = league.root() / "elsewhere.tlg";
  spit(elsewhere, packet);
  fs::create_symlink(elsewhere, league.hub().inbound() / "linked01.tlg");
  EXPECT_EQ(league.run(league.hub(), "hub"), 1);
  EXPECT_TRUE(log_has(league.hub(), "linked01.tlg - rejected: is a symbolic link"))
      << league.hub().log();
  EXPECT_TRUE(fs::is_symlink(league.hub().inbound() / "bad" / "linked01.tlg"));
  EXPECT_EQ(slurp(elsewhere), packet) << "the file it pointed to is untouched";

  // The real packet is accepted; then its kept copy is changed behind the hub's back.
  spit(league.hub().inbound() / "real0001.tlg", packet);
  ASSERT_EQ(league.run(league.hub(), "hub"), 0) << league.err();
  const fs::path kept = league.hub().dir / "league.spool" / "weeks" / "2024-01-07" / "21-1-101.tlg";
  ASSERT_EQ(slurp(kept), packet) << "the spool keeps exactly the bytes it verified";
  std::string forged = packet;
  forged[forged.size() - 80] ^= 0x40;
  spit(kept, forged);
  // The hub's own board joins in, so the week is merged again.
  league.write_config(league.hub(), "DoorDir .\n");
  write_players(league.hub().dir, {{"Hubert", 10.0, 0.0, kWednesday}});
  EXPECT_EQ(league.run(league.hub(), "hub", kWednesday + 60), 1);
  EXPECT_TRUE(log_has(league.hub(), "the kept packet fails its check (bad signature); left out"))
      << league.hub().log();
  EXPECT_EQ(installed(league.hub())->players, 1u) << "only the hub's own player is ranked";

  // A link at league.html's scratch name, pointing at a file of the sysop's.
  league.deliver();
  const fs::path victim = league.root() / "precious.txt";
  spit(victim, "the sysop's own file\n");
  fs::create_symlink(victim, league.node(0).dir / "league.html.tmp");
  ASSERT_EQ(league.run(league.node(0), "receive", kWednesday + 60), 0) << league.err();
  EXPECT_EQ(slurp(victim), "the sysop's own file\n");
  EXPECT_NE(slurp(league.node(0).dir / "league.html").find("<!DOCTYPE html>"), std::string::npos);
}

namespace {

// The hub's league.cfg without the Node line of address.
void drop_node_line(const Board& hub, const std::string& address) {
  std::istringstream lines(slurp(hub.dir / "league.cfg"));
  std::string kept;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Node " + address + " ", 0) != 0) {
      kept += line + "\n";
    }
  }
  spit(hub.dir / "league.cfg", kept);
}

}  // namespace

// A board joins with tt_league join: the hub logs the request, its sysop approves it by address,
// and from then on the board's scores count; no key travels by e-mail.
TEST(LeagueSeason, ABoardJoinsAndIsApproved) {
  League league(1);
  const std::string node_line = "Node 21:1/101 " + league.node(0).public_key + " Node 1 BBS";
  drop_node_line(league.hub(), "21:1/101");
  ASSERT_EQ(league.run(league.node(0), "join"), 0) << league.err();
  EXPECT_EQ(league.out(), "") << "quiet without -v";
  league.deliver();
  ASSERT_EQ(league.run(league.hub(), "hub"), 0) << league.err();
  EXPECT_TRUE(log_has(league.hub(),
                      "join request from 21:1/101 (Node 1 BBS): tt_league approve "
                      "21:1/101 league.cfg adds it"))
      << league.hub().log();
  ASSERT_EQ(league.run(league.hub(), "status"), 0);
  EXPECT_NE(league.out().find("Asks to join: " + node_line), std::string::npos) << league.out();

  EXPECT_EQ(league.run(league.hub(), "approve 21:1/999"), 2) << "no such request";
  ASSERT_EQ(league.run(league.hub(), "approve 21:1/101"), 0) << league.err();
  EXPECT_NE(slurp(league.hub().dir / "league.cfg").find(node_line + "\n"), std::string::npos);
  EXPECT_EQ(league.run(league.hub(), "approve 21:1/101"), 2) << "approved once";

  write_players(league.node(0).dir, kWeekend);
  league.exchange(kWednesday + 60);
  const auto s = installed(league.node(0));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->players, 3u);
  ASSERT_EQ(league.run(league.node(0), "status", kWednesday + 60), 0);
  EXPECT_NE(league.out().find("Members (2), as the hub last sent them:"), std::string::npos)
      << league.out();
  EXPECT_NE(league.out().find("21:1/101  Node 1 BBS  (this board)"), std::string::npos);
  EXPECT_NE(league.out().find("21:1/100  The Hub BBS"), std::string::npos);
}

// A board whose Node line the hub's sysop deletes gets one signed notice, takes its standings
// down and says why; the other boards' member list no longer names it.
TEST(LeagueSeason, ARemovedBoardIsTold) {
  League league(2);
  write_players(league.node(0).dir, kWeekend);
  write_players(league.node(1).dir, {{"Zed", 7000.0, 0.0, kWednesday}});
  league.exchange();
  ASSERT_TRUE(installed(league.node(1)));
  drop_node_line(league.hub(), "21:1/102");
  ASSERT_EQ(league.run(league.node(0), "send", kWednesday + 60), 0);
  league.deliver();
  ASSERT_EQ(league.run(league.hub(), "hub", kWednesday + 60), 0) << league.err();
  EXPECT_TRUE(log_has(league.hub(), "queued: a removal notice to 21:1/102")) << league.hub().log();
  league.deliver();
  EXPECT_EQ(league.run(league.node(1), "receive", kWednesday + 60), 0);
  EXPECT_NE(league.err().find("has removed this board from the league"), std::string::npos);
  EXPECT_TRUE(log_has(league.node(1), "removed: the hub no longer lists this board"));
  EXPECT_FALSE(fs::exists(league.node(1).dir / "league.dat")) << "no standings shown any more";
  EXPECT_FALSE(fs::exists(league.node(1).dir / "league.asc"));
  ASSERT_EQ(league.run(league.node(1), "status", kWednesday + 60), 0);
  EXPECT_NE(league.out().find("The hub removed this board from the league on"), std::string::npos);
  // Told once: the next hub run sends no second notice.
  ASSERT_EQ(league.run(league.hub(), "hub", kWednesday + 120), 0);
  league.deliver();
  EXPECT_TRUE(files_in(league.node(1).inbound()).empty());
  ASSERT_EQ(league.run(league.node(0), "receive", kWednesday + 120), 0);
  const auto file = installed_file(league.node(0));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->members.size(), 2u) << "the hub and node 1";
  EXPECT_EQ(installed(league.node(0))->players, 3u);
}
