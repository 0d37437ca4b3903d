// The league over real mailers: a hub and two nodes, each with its own binkd on a loopback port.
// Each node plays a day with a scripted caller, sends its scores, polls the hub; the hub merges;
// the nodes poll again and install the standings. Then the faults a mailer network brings: a
// transfer cut off in the middle, a packet replayed, forged or damaged on the way, and a node
// that misses a week. Skipped, saying why, when binkd is not installed.
#include <gtest/gtest.h>

#include <poll.h>

#include <cstdio>
#include <filesystem>

#include "common/r250.h"
#include "crowd/crowd.h"
#include "door.h"
#include "door_login.h"
#include "league_fixture.h"
#include "mailers.h"
#include "screen/race_screen.h"
#include "session/play_loop.h"
#include "session/title_screens.h"
#include "store/day.h"
#include "store/state.h"
#include "support/harness.h"

using namespace league_test;

namespace {

// The board's regular players, who played this week before the scripted caller came.
std::vector<Player> regulars(int board) {
  std::vector<Player> players;
  for (int k = 0; k < 12; ++k) {
    players.push_back({"Regular " + std::to_string(board) + "-" + std::to_string(k),
                       500.0 + 137.25 * ((k * 7 + board * 3) % 13), 0.0, kWednesday - 3600});
  }
  players.push_back({"Old Friend", 99999.0, 0.0, kWednesday - 3 * kWeekS});
  return players;
}

// A whole session of the door in the harness: title, login, new week, a $5 win ticket on horse 1
// in the first race, the clock at full speed, three races, the closing screen. The caller's
// player.dat is then the board's.
void play_a_day(const Board& board, int seed, const std::string& caller) {
  test::Harness h(caller);
  std::FILE* out = std::fopen("horse.dat", "wb");
  for (int k = 0; k < 48; ++k) {
    game::HorseData horse{};
    std::snprintf(horse.Name, sizeof horse.Name, "Trotter %d", k);
    horse.Factor_Speed = horse.Factor_Endurance = 40 + (k * 5) % 30;
    horse.Factor_Constitution = horse.Factor_Normal = 50;
    std::fwrite(&horse, sizeof horse, 1, out);
  }
  std::fclose(out);
  spit("online.hlp", "~NEW WEEK\r\nA new week at the track.\r\n");
  std::vector<Player> players = regulars(seed);
  players.push_back({caller, 1000.0, 0.0, kWednesday - kWeekS});  // last played last week
  write_players(".", players);
  {
    // Every help topic but the week's notice was seen before.
    std::FILE* f = std::fopen("player.dat", "rb+");
    for (std::size_t k = 1; k <= players.size(); ++k) {
      std::fseek(f, static_cast<long>(k * sizeof(game::PlayerData) + 56), SEEK_SET);
      std::fputc(0xFF, f);
    }
    std::fclose(f);
  }
  game::PDat = {};
  game::DayDat = {};
  game::record_number = 0;
  game::reset_day_state();
  game::Quit = 0;
  game::restart_post_time_clock();
  game::restart_crowd_schedule();
  game::r250_init(static_cast<std::int16_t>(seed));
  h.type_when("Trottarine Horse Racing", "x");
  h.type_when("A new week at the track.", "y");
  h.type_when("[Odds]", "BB");
  h.type_when("Base Amount of Bet:", "5\rW1\rY\rQFFFFFF");
  h.run([] {
    game::initialize();
    game::playloop();
  });
  EXPECT_EQ(game::DayDat.RacesCompleted, 3) << h.screen_dump();
  EXPECT_NE(game::PDat.CashOnHand, 1000.0) << "the ticket was bought and settled";
  fs::copy_file("player.dat", board.dir / "player.dat", fs::copy_options::overwrite_existing);
}

}  // namespace

class LeagueMailers : public ::testing::Test {
 protected:
  void SetUp() override {
    binkd_ = find_binkd();
    if (binkd_.empty()) {
      GTEST_SKIP() << "binkd is not installed (Debian: apt-get install binkd); the league's "
                      "mailer tests need it";
    }
  }
  std::string binkd_;
};

TEST_F(LeagueMailers, AWeekOverThreeMailers) {
  League league(2);
  play_a_day(league.node(0), 1, "Night Owl");
  play_a_day(league.node(1), 2, "Early Bird");
  Mailers mailers(league, binkd_);
  for (int k = 0; k < 2; ++k) {
    ASSERT_EQ(league.run(league.node(k), "send"), 0) << league.err();
    ASSERT_TRUE(mailers.poll_hub(k)) << mailers.log(league.node(k));
  }
  EXPECT_TRUE(files_in(league.node(0).outbound()).empty()) << "the attach was sent and deleted";
  ASSERT_EQ(league.run(league.hub(), "hub"), 0) << league.err();
  for (int k = 0; k < 2; ++k) {
    ASSERT_TRUE(mailers.poll_hub(k)) << mailers.log(league.node(k));
    ASSERT_EQ(league.run(league.node(k), "receive"), 0) << league.err();
  }

  const auto ranked = rank_players({{"21:1/101", read_players(league.node(0).dir, kWednesday)},
                                    {"21:1/102", read_players(league.node(1).dir, kWednesday)}});
  ASSERT_EQ(ranked.size(), 26u) << "twelve regulars and a caller on each board";
  for (int k = 0; k < 2; ++k) {
    const Board& b = league.node(k);
    const auto s = installed(b);
    ASSERT_TRUE(s) << b.address;
    EXPECT_EQ(s->players, 26u);
    EXPECT_EQ(s->boards, 2u);
    ASSERT_EQ(s->top.size(), 10u);
    const std::string asc = slurp(b.dir / "league.asc");
    for (std::size_t r = 0; r < 10; ++r) {
      EXPECT_EQ(s->top[r].name, ranked[r].name);
      EXPECT_EQ(league::format_address(s->top[r].board), ranked[r].address);
      EXPECT_NE(asc.find(ranked[r].name), std::string::npos) << ranked[r].name;
    }
    for (const Player& p : read_players(b.dir, kWednesday)) {
      const league::OwnRank* own = league::find_own(*s, p.name);
      ASSERT_NE(own, nullptr) << p.name;
      EXPECT_EQ(own->rank, rank_of(ranked, p.name, b.address)) << p.name;
    }
    EXPECT_NE(slurp(b.dir / "league.ans").find(ranked[0].name), std::string::npos);
  }
  EXPECT_NE(league::find_own(*installed(league.node(0)), "Night Owl"), nullptr);
  EXPECT_EQ(league::find_own(*installed(league.node(0)), "Old Friend"), nullptr);
}

namespace {

// Files in dir that are not league packets and hold some data: what binkd keeps of a file still
// arriving.
std::vector<fs::path> partial_files(const fs::path& dir) {
  std::vector<fs::path> partial;
  for (const fs::path& f : files_in(dir)) {
    std::error_code error;
    if (f.extension() != ".tlg" && fs::file_size(f, error) >= 4096) {
      partial.push_back(f);
    }
  }
  return partial;
}

bool has_packets(const fs::path& dir) {
  for (const fs::path& f : files_in(dir)) {
    if (f.extension() == ".tlg") {
      return true;
    }
  }
  return false;
}

// Lists extra files in a board's .flo for the hub (net 1 node 100), as a second program would.
void attach_to_hub(const Board& from, const std::vector<fs::path>& files) {
  std::string lines = slurp(from.outbound() / "00010064.flo");
  for (const fs::path& f : files) {
    lines += "^" + f.string() + "\n";
  }
  spit(from.outbound() / "00010064.flo", lines);
}

}  // namespace

TEST_F(LeagueMailers, ATransferCutOffIsNotProcessedAndTheNextPollCompletes) {
  League league(1);
  std::vector<Player> many;
  for (int k = 0; k < 10000; ++k) {
    many.push_back({"Caller " + std::to_string(k), 1000.0 + k, 0.0, kWednesday});
  }
  write_players(league.node(0).dir, many);
  Mailers mailers(league, binkd_);
  ASSERT_EQ(league.run(league.node(0), "send"), 0) << league.err();
  mailers.throttle(0, 20000);  // about 12 seconds for the packet
  const pid_t poll = mailers.start_poll_hub(0);
  std::vector<fs::path> partial;
  for (int waited = 0; partial.empty() && waited < 10000; waited += 10) {
    ::poll(nullptr, 0, 10);
    partial = partial_files(league.hub().inbound());
  }
  mailers.stop_poll(poll);  // binkd stopped in the middle of the file
  ASSERT_FALSE(partial.empty()) << "no part of the file arrived: " << mailers.log(league.hub());
  EXPECT_FALSE(has_packets(league.hub().inbound())) << "binkd keeps it under another name";
  EXPECT_EQ(league.run(league.hub(), "hub"), 0) << league.err();
  EXPECT_EQ(league.hub().log(), "") << "nothing half-received is touched";

  mailers.throttle(0, 0);
  ASSERT_TRUE(mailers.poll_hub(0)) << mailers.log(league.node(0));
  EXPECT_EQ(league.run(league.hub(), "hub"), 0) << league.err();
  EXPECT_NE(league.hub().log().find("accepted: 10000 players of week 2024-01-07"),
            std::string::npos)
      << league.hub().log() << mailers.log(league.hub()) << mailers.log(league.node(0));
  ASSERT_TRUE(mailers.poll_hub(0));
  ASSERT_EQ(league.run(league.node(0), "receive"), 0) << league.err();
  ASSERT_TRUE(installed(league.node(0)));
  EXPECT_EQ(installed(league.node(0))->own.size(), 10000u);
}

TEST_F(LeagueMailers, ReplayedForgedAndDamagedPacketsOnTheWay) {
  League league(2);
  write_players(league.node(0).dir, regulars(1));
  write_players(league.node(1).dir, regulars(2));
  Mailers mailers(league, binkd_);
  ASSERT_EQ(league.run(league.node(0), "send"), 0);
  const auto queued = files_in(league.node(0).dir / "league.spool" / "out");
  ASSERT_EQ(queued.size(), 1u);
  const std::string first = slurp(queued[0]);
  ASSERT_TRUE(mailers.poll_hub(0));
  ASSERT_EQ(league.run(league.hub(), "hub"), 0);
  const std::string standings_before = slurp(league.hub().dir / "league.dat");

  // The same packet a second time, a copy re-signed by a stranger's key and a copy with one bit
  // flipped, all carried by the mailer like any other file.
  std::string error;
  ASSERT_TRUE(league::create_key_file(league.root() / "stranger.key", &error));
  const auto stranger = league::load_key_file(league.root() / "stranger.key", &error);
  std::string forged = first.substr(0, first.size() - league::kSignatureBytes);
  league::sign_packet(forged, *stranger);
  std::string damaged = first;
  damaged[40] ^= 0x04;
  const fs::path extra = league.root() / "extra";
  fs::create_directories(extra);
  spit(extra / "replay01.tlg", first);
  spit(extra / "forged01.tlg", forged);
  spit(extra / "damage01.tlg", damaged);
  attach_to_hub(league.node(0),
                {extra / "replay01.tlg", extra / "forged01.tlg", extra / "damage01.tlg"});
  ASSERT_TRUE(mailers.poll_hub(0)) << mailers.log(league.node(0));
  ASSERT_TRUE(fs::exists(league.hub().inbound() / "forged01.tlg"));

  EXPECT_EQ(league.run(league.hub(), "-v hub"), 1) << "rejections are exit code 1";
  EXPECT_EQ(slurp(league.hub().inbound() / "bad" / "forged01.tlg"), forged);
  EXPECT_EQ(slurp(league.hub().inbound() / "bad" / "damage01.tlg"), damaged);
  EXPECT_FALSE(fs::exists(league.hub().inbound() / "bad" / "replay01.tlg"));
  EXPECT_FALSE(fs::exists(league.hub().inbound() / "replay01.tlg")) << "a replay is removed";
  const std::string log = league.hub().log();
  EXPECT_NE(log.find(" forged01.tlg 21:1/101 rejected: bad signature"), std::string::npos) << log;
  EXPECT_NE(log.find(" damage01.tlg "), std::string::npos) << log;
  EXPECT_NE(log.find(" replay01.tlg 21:1/101 ignored: replay"), std::string::npos) << log;
  EXPECT_NE(league.out().find("Nothing new"), std::string::npos);
  EXPECT_EQ(slurp(league.hub().dir / "league.dat"), standings_before);

  // Nodes treat the hub's standings the same way: a damaged copy goes to bad/, the real one is
  // installed.
  ASSERT_TRUE(mailers.poll_hub(1));
  const auto arrived = files_in(league.node(1).inbound());
  ASSERT_EQ(arrived.size(), 1u);
  std::string bad_standings = slurp(arrived[0]);
  bad_standings[bad_standings.size() - 70] ^= 0x01;
  spit(league.node(1).inbound() / "damage02.tlg", bad_standings);
  EXPECT_EQ(league.run(league.node(1), "receive"), 1);
  EXPECT_EQ(slurp(league.node(1).inbound() / "bad" / "damage02.tlg"), bad_standings);
  EXPECT_NE(league.node(1).log().find(" damage02.tlg 21:1/100 rejected: bad signature"),
            std::string::npos)
      << league.node(1).log();
  EXPECT_EQ(installed(league.node(1))->own.size(), 0u) << "node 2 sent nothing yet";
  EXPECT_EQ(installed(league.node(1))->players, regulars(1).size() - 1);
}

TEST_F(LeagueMailers, ANodeThatMissesAWeek) {
  League league(2);
  write_players(league.node(0).dir, regulars(1));
  write_players(league.node(1).dir, regulars(2));
  Mailers mailers(league, binkd_);
  const auto exchange = [&](std::int64_t now_s, std::vector<int> senders) {
    for (int k : senders) {
      ASSERT_EQ(league.run(league.node(k), "send", now_s), 0) << league.err();
      ASSERT_TRUE(mailers.poll_hub(k));
    }
    ASSERT_EQ(league.run(league.hub(), "hub", now_s), 0) << league.err();
    for (int k = 0; k < 2; ++k) {
      ASSERT_TRUE(mailers.poll_hub(k));
      ASSERT_EQ(league.run(league.node(k), "receive", now_s), 0) << league.err();
    }
  };
  exchange(kWednesday, {0, 1});
  EXPECT_EQ(installed(league.node(1))->boards, 2u);
  EXPECT_EQ(installed(league.node(1))->own.size(), 12u);

  // A week later node 2 is silent; node 1's regulars played again.
  const std::int64_t next = kWednesday + kWeekS;
  std::vector<Player> again = regulars(1);
  for (Player& p : again) {
    p.played_s = next;
  }
  write_players(league.node(0).dir, again);
  exchange(next, {0});
  const auto silent = installed(league.node(1), next);
  ASSERT_TRUE(silent);
  EXPECT_EQ(league::format_week(silent->week), "2024-01-14");
  EXPECT_EQ(silent->boards, 1u);
  EXPECT_EQ(silent->players, 13u);
  EXPECT_TRUE(silent->own.empty()) << "its callers are not ranked this week";
  EXPECT_EQ(installed(league.node(0), next)->own.size(), 13u);
}

// The guide's binkd.cfg samples are complete for Debian's binkd: binkd reads each, with the
// guide's paths turned into a test board's, without an error.
TEST_F(LeagueMailers, TheGuidesSamplesAreCompleteForBinkd) {
  League league(1);
  for (const char* which : {"hub", "node"}) {
    const std::string sample = guide_sample(which);
    ASSERT_NE(sample.find("address 21:1/10"), std::string::npos) << which << ": " << sample;
    const Board& board = std::string(which) == "hub" ? league.hub() : league.node(0);
    const fs::path cfg = board.dir / "binkd-sample.cfg";
    spit(cfg, localised(sample, board, {}));
    const std::string out = (board.dir / "binkd-dump.txt").string();
    const int status =
        std::system((binkd_ + " -d " + cfg.string() + " > " + out + " 2>&1").c_str());
    const std::string dump = slurp(out);
    EXPECT_EQ(status, 0) << which << ": " << dump;
    EXPECT_EQ(dump.find("error"), std::string::npos) << which << ": " << dump;
    EXPECT_NE(dump.find("sysop"), std::string::npos) << which << ": " << dump;
  }
}

// The week's rollover over three binkd set up from the guide's samples, under the tests' clock:
// Saturday's exchange, a Sunday login, Sunday's sends of last week's final scores and the new
// week's, and Monday's bulletins with last week's winners.
TEST_F(LeagueMailers, AWeeksRolloverOverThreeMailers) {
  League league(2);
  const std::int64_t saturday = 1705176000;  // 2024-01-13 20:00 UTC
  const std::int64_t sunday = saturday + 14 * 3600;
  const std::int64_t monday = saturday + 40 * 3600;
  write_players(league.node(0).dir,
                {{"Leader", 5000.0, 0.0, saturday}, {"Runner", 3000.0, 0.0, saturday}});
  write_players(league.node(1).dir, {{"Zed", 4000.0, 0.0, saturday}});
  Mailers mailers(league, binkd_, true);
  const auto exchange = [&](std::int64_t now_s) {
    for (int k = 0; k < 2; ++k) {
      ASSERT_EQ(league.run(league.node(k), "receive", now_s), 0) << league.err();
      ASSERT_EQ(league.run(league.node(k), "send", now_s), 0) << league.err();
      ASSERT_TRUE(mailers.poll_hub(k)) << mailers.log(league.node(k));
    }
    ASSERT_EQ(league.run(league.hub(), "hub", now_s), 0) << league.err();
    for (int k = 0; k < 2; ++k) {
      ASSERT_TRUE(mailers.poll_hub(k)) << mailers.log(league.node(k));
      ASSERT_EQ(league.run(league.node(k), "receive", now_s), 0) << league.err();
    }
  };
  exchange(saturday + 3600);
  ASSERT_TRUE(installed(league.node(1), saturday));
  EXPECT_EQ(installed(league.node(1), saturday)->top.front().name, "Leader");

  log_in(league.node(0), "Leader", sunday);
  exchange(sunday + 3600);
  const auto final_week = installed(league.node(1), saturday);
  ASSERT_TRUE(final_week);
  EXPECT_EQ(final_week->players, 3u);
  EXPECT_EQ(final_week->top.front().name, "Leader") << "he ended the week first";
  EXPECT_EQ(final_week->top.front().cents, 500000);
  const auto new_week = installed(league.node(1), sunday);
  ASSERT_TRUE(new_week);
  EXPECT_EQ(new_week->players, 1u);

  for (int k = 0; k < 2; ++k) {
    ASSERT_EQ(league.run(league.node(k), "receive", monday), 0) << league.err();
    const std::string asc = slurp(league.node(k).dir / "league.asc");
    const std::size_t last = asc.find("Last week, the week of 2024-01-07: the winners");
    ASSERT_NE(last, std::string::npos) << asc;
    EXPECT_NE(asc.find("  1.  Leader", last), std::string::npos) << asc;
    EXPECT_NE(asc.find("$5,000.00", last), std::string::npos) << asc;
  }
  EXPECT_TRUE(files_in(league.node(0).outbound()).empty()) << "everything was sent";
}
