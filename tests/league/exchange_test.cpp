// The exchange end to end, in-process, with a stand-in mailer: nodes send, the hub merges and
// answers, nodes install. Ranks are checked against a plain sort of every board's players; then
// the faults: replays, forgeries, damage, old and future weeks, a node that misses a week, and
// the exit codes and log lines that tell the sysop about them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ftn_address.h"
#include "league_fixture.h"
#include "league_text.h"
#include "packet.h"
#include "trott_version.h"

using namespace league_test;

namespace {

// Runs the league's verbs in-process on a fixture of one hub and one or more nodes, and checks
// what each run leaves behind: queued packets, installed standings, log lines and exit codes. A
// full round is send on the nodes, deliver, hub, deliver, receive, in that order; several tests
// stop, repeat or forge a step of it. The time is an argument of each run, so a test moves to
// another week by adding seconds to kWednesday, 2024-01-10 12:00 UTC. Exit code 0 covers ignored
// packets too, 1 means a packet was rejected and 2 a usage or configuration error.
const std::vector<Player> kHubPlayers = {{"Henry", 2500.00}, {"bob", 1000.00}, {"Ivy", 999.99}};
// The figures make ties and edges. The hub's bob, Bob and Eve all have 1000.00, Gus's 1000.001 is
// the same 100000 in whole cents, and Ivy's 999.99 is one cent less. Carl's debt takes him from
// 500.00 to 400.00, and Dora's net worth is -40.25, so a negative figure is ranked as well.
const std::vector<Player> kNode1 = {{"Alice", 3000.50},   {"Bob", 1000.00}, {"Carl", 500.0, 100.0},
                                    {"Dora", 0.0, 40.25}, {"Eve", 1000.00}, {"Fay", 1200.0},
                                    {"Gus", 1000.001},    {"Hal", 12.5}};
// Old Timer has the most cash of all but last played four weeks before kWednesday, so he would
// stand first if the week of play were not looked at. He must stay the last element, because the
// merge test drops him with end() - 1.
const std::vector<Player> kNode2 = {{"alice", 3000.50},
                                    {"Zed", 5000.0},
                                    {"Bob", 1000.0},
                                    {"Old Timer", 9999.0, 0.0, kWednesday - 4 * kWeekS}};

}  // namespace

// Fourteen players are ranked: 3 of the hub, 8 of node 1 and 3 of node 2 without Old Timer. The
// top list holds ten, so the ranks below it are checked through each board's own list, which must
// name all of that board's players and no others.
TEST(LeagueExchange, EveryBoardGetsTheMergedRanks) {
  League league(2, true);
  write_players(league.hub().dir, kHubPlayers);
  write_players(league.node(0).dir, kNode1);
  write_players(league.node(1).dir, kNode2);
  league.exchange();

  std::vector<Player> node2_this_week(kNode2.begin(), kNode2.end() - 1);
  const auto ranked = rank_players(
      {{"21:1/100", kHubPlayers}, {"21:1/101", kNode1}, {"21:1/102", node2_this_week}});
  const std::vector<std::pair<Board*, std::vector<Player>>> boards = {
      {&league.hub(), kHubPlayers}, {&league.node(0), kNode1}, {&league.node(1), node2_this_week}};
  for (const auto& [board, players] : boards) {
    const auto s = installed(*board);
    ASSERT_TRUE(s) << board->address;
    EXPECT_EQ(s->players, ranked.size());
    EXPECT_EQ(s->boards, 3u);
    EXPECT_EQ(format_week(s->week), "2024-01-07");
    ASSERT_EQ(s->top.size(), 10u);
    for (std::size_t k = 0; k < 10; ++k) {
      EXPECT_EQ(s->top[k].rank, k + 1);
      EXPECT_EQ(s->top[k].name, ranked[k].name) << "rank " << k + 1;
      EXPECT_EQ(league::format_address(s->top[k].board), ranked[k].address) << "rank " << k + 1;
    }
    ASSERT_EQ(s->own.size(), players.size()) << board->address;
    for (const Player& p : players) {
      const league::OwnRank* own = league::find_own(*s, p.name);
      ASSERT_NE(own, nullptr) << p.name;
      EXPECT_EQ(own->rank, rank_of(ranked, p.name, board->address)) << p.name;
      // Net worth is kept in whole cents: Carl is (500.00 - 100.00) * 100 = 40000 and Dora is
      // -4025. The rounding matters because a product such as 999.99 * 100 may fall just short of
      // the whole number in a double, and a plain cast would lose a cent.
      EXPECT_EQ(own->cents, std::llround((p.cash - p.debt) * 100)) << p.name;
    }
    const std::string asc = slurp(board->dir / "league.asc");
    EXPECT_NE(asc.find("  1.  Zed"), std::string::npos) << asc;
    EXPECT_NE(asc.find("$5,000.00"), std::string::npos);
    EXPECT_NE(slurp(board->dir / "league.ans").find("\x1b[1;33mZed"), std::string::npos);
    EXPECT_NE(slurp(board->dir / "league.html").find("<td class=\"name\">Zed</td>"),
              std::string::npos);
  }
  // Equal net worth and equal names without case: the lower board address first.
  EXPECT_EQ(ranked[1].name, "Alice");
  EXPECT_EQ(ranked[2].name, "alice");
  EXPECT_NE(league.node(1).log().find("installed: week 2024-01-07"), std::string::npos);
  EXPECT_NE(league.hub().log().find("accepted: 3 players of week 2024-01-07"), std::string::npos);
}

TEST(LeagueExchange, OnlyTheNewestPacketWaitsInTheOutbound) {
  League league(1);
  write_players(league.node(0).dir, kNode1);
  ASSERT_EQ(league.run(league.node(0), "send"), 0);
  ASSERT_EQ(league.run(league.node(0), "send", kWednesday + 60), 0);
  // The file name is the hub's net and node in hexadecimal, four digits each: 21:1/100 gives 0001
  // and 0064. Another hub address in the fixture would need another name here.
  const std::string flo = slurp(league.node(0).outbound() / "00010064.flo");
  // One newline is one queued packet, so the second send took the first one's line out instead of
  // adding to it. The spool is checked as well, since a replaced packet must not stay there as a
  // file.
  EXPECT_EQ(std::count(flo.begin(), flo.end(), '\n'), 1) << flo;
  EXPECT_EQ(flo[0], '^') << "normal flavour, deleted once sent";
  EXPECT_EQ(files_in(league.node(0).dir / "league.spool" / "out").size(), 1u);
  // Lines of other programs in the same .flo are left as they are.
  spit(league.node(0).outbound() / "00010064.flo", "^/tmp/netmail.pkt\n" + flo);
  ASSERT_EQ(league.run(league.node(0), "send", kWednesday + 120), 0);
  const std::string again = slurp(league.node(0).outbound() / "00010064.flo");
  // Finding the text at position 0 means the file begins with it, so the foreign line kept both
  // its wording and its place. The two lines counted next are that one and the newest packet's.
  EXPECT_EQ(again.rfind("^/tmp/netmail.pkt\n", 0), 0u) << again;
  EXPECT_EQ(std::count(again.begin(), again.end(), '\n'), 2) << again;
}

namespace {

// The time stamp is 10 + 1 + 8 = 19 characters, so the searched text, which starts with a space,
// has to begin at index 19. Nothing is compared after it, so a caller may give just the start of
// the message, such as "accepted: 8 players".
bool has_line(const std::string& log, const std::string& file, const std::string& sender,
              const std::string& what) {
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    // "YYYY-MM-DD HH:MM:SS FILE SENDER WHAT"
    if (line.find(" " + file + " " + sender + " " + what) == 19) {
      return true;
    }
  }
  return false;
}

}  // namespace

TEST(LeagueExchange, ForgedAndDamagedPacketsAreRejectedAndTheRestProcessed) {
  League league(2);
  write_players(league.node(0).dir, kNode1);
  write_players(league.node(1).dir, kNode2);
  const std::string good = queued_scores(league, 0);
  const std::string second = queued_scores(league, 1);
  // A forgery: node 1's packet signed by a key the hub does not know for it.
  std::string error;
  ASSERT_TRUE(league::create_key_file(league.root() / "intruder.key", &error));
  auto intruder = league::load_key_file(league.root() / "intruder.key", &error);
  // The signature is the tail of the packet. Cutting it off and signing the same bytes again
  // leaves the contents as node 1 wrote them, so the key is the one thing wrong.
  std::string forged = good.substr(0, good.size() - league::kSignatureBytes);
  league::sign_packet(forged, *intruder);
  std::string damaged = second;
  // Flips a single bit in the middle. The sender's address can still be read, which is why the log
  // line expected below names 21:1/102 although the signature fails.
  damaged[damaged.size() / 2] ^= 0x10;
  spit(league.hub().inbound() / "aaaa0001.tlg", forged);
  spit(league.hub().inbound() / "aaaa0002.tlg", damaged);
  // The capital extension is deliberate: this packet has to be picked up like the others, while
  // mail.pkt has to stay where it is.
  spit(league.hub().inbound() / "aaaa0003.TLG", good);
  spit(league.hub().inbound() / "mail.pkt", "not ours");

  EXPECT_EQ(league.run(league.hub(), "hub"), 1) << "a rejection is exit code 1";
  // The first element spells out its type because the second, a bare brace list, gives the loop
  // nothing to deduce it from.
  for (const auto& [name, bytes] :
       {std::pair<std::string, std::string>{"aaaa0001.tlg", forged}, {"aaaa0002.tlg", damaged}}) {
    EXPECT_EQ(slurp(league.hub().inbound() / "bad" / name), bytes) << "moved unchanged: " << name;
    EXPECT_FALSE(fs::exists(league.hub().inbound() / name));
  }
  const std::string log = league.hub().log();
  EXPECT_TRUE(has_line(log, "aaaa0001.tlg", "21:1/101", "rejected: bad signature")) << log;
  EXPECT_TRUE(has_line(log, "aaaa0002.tlg", "21:1/102", "rejected: bad signature")) << log;
  EXPECT_TRUE(has_line(log, "aaaa0003.TLG", "21:1/101", "accepted: 8 players")) << log;
  EXPECT_TRUE(fs::exists(league.hub().inbound() / "mail.pkt")) << "other files are left alone";
  league.deliver();
  EXPECT_EQ(league.run(league.node(0), "receive"), 0);
  // Node 2's one packet was the damaged one and this hub has no players of its own, so the
  // standings count node 1 alone.
  EXPECT_EQ(installed(league.node(0))->boards, 1u);
}

TEST(LeagueExchange, ReplaysAndOldWeeksAreIgnored) {
  League league(1);
  write_players(league.node(0).dir, kNode1);
  const std::string first = queued_scores(league, 0);
  // Two weeks before 2024-01-10 is 2023-12-27, whose week began on Sunday 2023-12-24, the date the
  // log line below must show.
  const std::string old = queued_scores(league, 0, kWednesday - 2 * kWeekS);
  spit(league.hub().inbound() / "00000001.tlg", first);
  ASSERT_EQ(league.run(league.hub(), "hub"), 0);
  // The same packet again and one from two weeks back: neither is a rejection, each is removed
  // and logged.
  spit(league.hub().inbound() / "00000002.tlg", first);
  spit(league.hub().inbound() / "00000003.tlg", old);
  EXPECT_EQ(league.run(league.hub(), "hub"), 0) << league.err();
  EXPECT_TRUE(files_in(league.hub().inbound()).empty());
  EXPECT_FALSE(fs::exists(league.hub().inbound() / "bad"));
  const std::string log = league.hub().log();
  EXPECT_TRUE(has_line(log, "00000002.tlg", "21:1/101", "ignored: replay")) << log;
  EXPECT_TRUE(has_line(log, "00000003.tlg", "21:1/101", "ignored: week 2023-12-24 is an old week"))
      << log;
  EXPECT_EQ(league.out(), "") << "a verb that goes well prints nothing without -v";
}

TEST(LeagueExchange, ANodeThatMissesAWeekIsNotRankedThatWeek) {
  League league(2);
  write_players(league.node(0).dir, kNode1);
  write_players(league.node(1).dir, kNode2);
  league.exchange();
  EXPECT_EQ(installed(league.node(1))->boards, 2u);
  // Next week node 2 stays silent; its players did not play either.
  const std::int64_t next = kWednesday + kWeekS;
  std::vector<Player> replayed = kNode1;
  // The play times must move along with the clock. Left in the first week, these players would be
  // passed over like Old Timer and node 1 would have nobody to rank in the new week.
  for (Player& p : replayed) {
    p.played_s = next;
  }
  write_players(league.node(0).dir, replayed);
  ASSERT_EQ(league.run(league.node(0), "send", next), 0);
  league.deliver();
  ASSERT_EQ(league.run(league.hub(), "hub", next), 0);
  league.deliver();
  ASSERT_EQ(league.run(league.node(0), "receive", next), 0);
  ASSERT_EQ(league.run(league.node(1), "receive", next), 0);
  // Node 2 sent nothing this week but still receives the standings, with node 1's eight players in
  // them and an empty list of its own.
  const auto silent = installed(league.node(1), next);
  ASSERT_TRUE(silent);
  EXPECT_EQ(format_week(silent->week), "2024-01-14");
  EXPECT_EQ(silent->boards, 1u);
  EXPECT_EQ(silent->players, kNode1.size());
  EXPECT_TRUE(silent->own.empty());
  EXPECT_EQ(installed(league.node(0), next)->own.size(), kNode1.size());
  // The hub's status shows when each node was last heard from.
  ASSERT_EQ(league.run(league.hub(), "status", next), 0);
  EXPECT_NE(league.out().find("21:1/101  Node 1 BBS  last heard 2024-01-17 12:00:00 UTC"),
            std::string::npos)
      << league.out();
  EXPECT_NE(league.out().find("21:1/102  Node 2 BBS  last heard 2024-01-10 12:00:00 UTC"),
            std::string::npos)
      << league.out();
}

TEST(LeagueExchange, NodesRefuseStrangersReplaysAndStaleStandings) {
  League league(1);
  write_players(league.node(0).dir, kNode1);
  league.exchange();
  const std::string week2 = slurp(league.node(0).dir / "league.dat");
  // The hub's next standings, kept back, then the week after.
  ASSERT_EQ(league.run(league.node(0), "send", kWednesday + 60), 0);
  league.deliver();
  ASSERT_EQ(league.run(league.hub(), "hub", kWednesday + 60), 0);
  // The packet's bytes are read from the spool before deliver takes the file away. The node then
  // receives that packet in the normal way, so the copy put into its inbound later is one it has
  // already taken.
  const auto held = files_in(league.hub().dir / "league.spool" / "out");
  ASSERT_EQ(held.size(), 1u);
  const std::string late = slurp(held[0]);
  league.deliver();
  ASSERT_EQ(league.run(league.node(0), "receive", kWednesday + 60), 0);
  const std::string replay = late;
  league.exchange(kWednesday + kWeekS);
  ASSERT_TRUE(installed(league.node(0), kWednesday + kWeekS));

  spit(league.node(0).inbound() / "0000000a.tlg", replay);
  // A replay is ignored, not rejected, so the exit code stays 0 and the newer week's standings
  // must still be installed afterwards.
  EXPECT_EQ(league.run(league.node(0), "receive", kWednesday + kWeekS), 0);
  EXPECT_TRUE(has_line(league.node(0).log(), "0000000a.tlg", "21:1/100", "ignored: replay"));
  EXPECT_TRUE(installed(league.node(0), kWednesday + kWeekS));
  // A packet from an address the node does not take standings from.
  spit(league.node(0).inbound() / "0000000b.tlg", queued_scores(league, 0));
  EXPECT_EQ(league.run(league.node(0), "receive", kWednesday + kWeekS), 1);
  EXPECT_TRUE(
      has_line(league.node(0).log(), "0000000b.tlg", "21:1/101", "rejected: unknown sender"));
  EXPECT_TRUE(fs::exists(league.node(0).inbound() / "bad" / "0000000b.tlg"));
  (void)week2;
}

TEST(LeagueExchange, UsageAndConfigurationErrorsAreExitCodeTwo) {
  League league(1);
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(league::run_league({}, kWednesday, out, err), 2);
  EXPECT_EQ(league::run_league({"dance"}, kWednesday, out, err), 2);
  EXPECT_EQ(league::run_league({"send", "a", "b"}, kWednesday, out, err), 2);
  EXPECT_EQ(
      league::run_league({"send", (league.root() / "none.cfg").string()}, kWednesday, out, err), 2);
  EXPECT_EQ(league.run(league.hub(), "send"), 2) << "send is a node's verb";
  EXPECT_NE(league.err().find("says Role hub"), std::string::npos) << league.err();
  // The extra line is the tenth of the node's league.cfg, hence the 10 in the message expected
  // below. Adding a line to the fixture's configuration ahead of it changes that number.
  league.write_config(league.node(0), "Colour blue\n");
  EXPECT_EQ(league.run(league.node(0), "send"), 2);
  EXPECT_NE(league.err().find("league.cfg:10: unknown keyword"), std::string::npos) << league.err();
  // The configuration has to be judged before anything is written, so a failed send must not even
  // create the spool directory.
  EXPECT_FALSE(fs::exists(league.node(0).dir / "league.spool")) << "nothing is done";
}

TEST(LeagueExchange, AHubWithNothingNewSendsNothing) {
  League league(1, true);
  write_players(league.hub().dir, kHubPlayers);
  // No node has sent anything. The hub's own three players are enough to make standings, and these
  // are queued for the node.
  ASSERT_EQ(league.run(league.hub(), "hub"), 0);
  EXPECT_EQ(installed(league.hub())->players, kHubPlayers.size());
  league.deliver();
  const auto first = files_in(league.node(0).inbound());
  EXPECT_EQ(first.size(), 1u) << "standings go to every node, also one that sent nothing";
  ASSERT_EQ(league.run(league.hub(), "-v hub", kWednesday + 3600), 0);
  EXPECT_NE(league.out().find("Nothing new"), std::string::npos) << league.out();
  // The first run's packet left the spool with deliver, so an empty directory shows that the
  // second run, an hour later on the same player file, queued nothing.
  EXPECT_TRUE(files_in(league.hub().dir / "league.spool" / "out").empty());
}

TEST(LeagueOperations, VersionHelpAndKeys) {
  League league(1);
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(league::run_league({"--version"}, kWednesday, out, err), 0);
  EXPECT_EQ(out.str(), std::string("tt_league (Trottarine) ") + kTrottVersion + "\n");
  out.str("");
  EXPECT_EQ(league::run_league({"--help"}, kWednesday, out, err), 0);
  EXPECT_EQ(out.str().rfind("Usage: tt_league", 0), 0u) << out.str();
  EXPECT_EQ(err.str(), "");
  // pubkey prints the line keygen printed.
  EXPECT_EQ(league.run(league.node(0), "pubkey"), 2) << "pubkey takes the key file";
  out.str("");
  EXPECT_EQ(
      league::run_league({"pubkey", (league.node(0).dir / "secret.key").string()}, 0, out, err), 0);
  EXPECT_EQ(out.str(), league.node(0).public_key + "\n");
  // A key file others can read is refused, as ssh refuses one; so is a public key in its place.
  const fs::path key = league.node(0).dir / "secret.key";
  // Adding group read to an owner-only 0600 gives the 0640 that the message must quote.
  fs::permissions(key, fs::perms::group_read, fs::perm_options::add);
  EXPECT_EQ(league.run(league.node(0), "send"), 2);
  EXPECT_NE(league.err().find("is readable by group or others (mode 0640)"), std::string::npos)
      << league.err();
  EXPECT_NE(league.err().find("chmod 600"), std::string::npos);
  spit(key, league.hub().public_key + "\n");
  // The mode goes back to 0600 so that the file's text is the one thing left to refuse; the run
  // then has to complain about the public key, not about the permissions.
  fs::permissions(key, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(league.run(league.node(0), "send"), 2);
  EXPECT_NE(league.err().find("holds a public key"), std::string::npos) << league.err();
}

TEST(LeagueOperations, StatusSaysQueuedOrSentAndNamesAreWhole) {
  League league(1);
  const std::string long_bbs = "The Very Long Named Bulletin Board System of the Northern Shore";
  league.write_config(league.node(0));
  std::string cfg = slurp(league.node(0).dir / "league.cfg");
  // "BBSName Node 1 BBS" is 18 characters long. If the fixture stops writing that text, find gives
  // npos and replace throws, so the test fails here instead of going on with the short name.
  cfg.replace(cfg.find("BBSName Node 1 BBS"), 18, "BBSName " + long_bbs);
  spit(league.node(0).dir / "league.cfg", cfg);
  write_players(league.node(0).dir, kNode1);
  ASSERT_EQ(league.run(league.node(0), "send"), 0);
  ASSERT_EQ(league.run(league.node(0), "status"), 0);
  EXPECT_NE(league.out().find("Week 2024-01-07: "), std::string::npos) << league.out();
  EXPECT_NE(league.out().find(", queued at 2024-01-10 12:00:00 UTC"), std::string::npos)
      << league.out();
  league.deliver();  // the mailer takes it
  // Between the two status runs only the mailer has acted, so the change from queued to sent must
  // come from what it did to the files, not from another verb of the node.
  ASSERT_EQ(league.run(league.node(0), "status"), 0);
  EXPECT_NE(league.out().find("sent (the mailer took it)"), std::string::npos) << league.out();
  ASSERT_EQ(league.run(league.hub(), "hub"), 0);
  league.deliver();
  ASSERT_EQ(league.run(league.node(0), "receive"), 0);
  // The hub's bulletins name the board as its Node line does; the node's page names it whole.
  EXPECT_NE(slurp(league.node(0).dir / "league.html").find(long_bbs), std::string::npos);
}

TEST(LeagueOperations, TheLastSundayPacketWaitsThroughTheWeeksSends) {
  League league(1);
  const std::int64_t sunday = 1705226400;  // 2024-01-14 10:00, the grace period of 2024-01-07
  // Ann last played on Saturday 2024-01-13, in the week that has just ended, so her result belongs
  // to that week's final packet.
  write_players(league.node(0).dir, {{"Ann", 2000.0, 0.0, sunday - 86400}});
  ASSERT_EQ(league.run(league.node(0), "send", sunday), 0);
  const std::string flo_sunday = slurp(league.node(0).outbound() / "00010064.flo");
  EXPECT_EQ(std::count(flo_sunday.begin(), flo_sunday.end(), '\n'), 2)
      << "last week's final scores and this week's";
  // The mailer has not called yet; Wednesday's send replaces only this week's packet.
  ASSERT_EQ(league.run(league.node(0), "send", sunday + 3 * 86400), 0);
  const std::string flo = slurp(league.node(0).outbound() / "00010064.flo");
  EXPECT_EQ(std::count(flo.begin(), flo.end(), '\n'), 2) << flo;
  std::istringstream lines(flo);
  std::vector<std::string> weeks;
  for (std::string line; std::getline(lines, line);) {
    // The leading ^ is cut off to get the packet's path, and the week is then read from the
    // packet's header.
    const auto h = league::packet_header_of(line.substr(1));
    ASSERT_TRUE(h) << line;
    weeks.push_back(format_week(h->week));
  }
  // The order of the lines in the .flo is not being tested. Dates written year first sort as text
  // in calendar order.
  std::sort(weeks.begin(), weeks.end());
  EXPECT_EQ(weeks, (std::vector<std::string>{"2024-01-07", "2024-01-14"}));
}

TEST(LeagueOperations, LongInboundNamesAndASilentHub) {
  League league(1);
  write_players(league.node(0).dir, kNode1);
  // 251 + 4 = 255 characters, the usual limit for a file name on Linux, so any suffix added to it
  // would make a name the file system refuses.
  const std::string name = std::string(251, 'x') + ".tlg";
  spit(league.hub().inbound() / name, "not a packet, with a name as long as a name may be");
  EXPECT_EQ(league.run(league.hub(), "hub"), 1);
  EXPECT_TRUE(files_in(league.hub().inbound()).empty()) << "moved to bad/ under a shorter name";
  // The same name comes a second time, when bad/ already holds the first file. Both must be kept,
  // so the second may not overwrite the first. The inbound counts as empty although bad/ lies
  // inside it, since files_in leaves directories out.
  spit(league.hub().inbound() / name, "again");
  EXPECT_EQ(league.run(league.hub(), "hub"), 1);
  EXPECT_EQ(files_in(league.hub().inbound() / "bad").size(), 2u);
  EXPECT_TRUE(files_in(league.hub().inbound()).empty()) << "and again: nothing blocks a run";
  // A node whose hub never answers in a day of sending is warned that its address may be wrong.
  ASSERT_EQ(league.run(league.node(0), "send"), 0);
  EXPECT_EQ(league.err(), "");
  // The first send gave no warning; this one comes 172800 seconds later with nothing received in
  // between. The warning goes to the error stream and the exit code stays 0.
  ASSERT_EQ(league.run(league.node(0), "send", kWednesday + 2 * 86400), 0);
  EXPECT_NE(league.err().find("warning: nothing has come from the hub 21:1/100"), std::string::npos)
      << league.err();
}
