// A small league on disk for the league tests: a hub and nodes, each a directory with its
// league.cfg, key, inbound, outbound and player.dat, and a stand-in mailer that carries the
// attaches of every .flo to the addressed board's inbound. Verbs run in-process at a clock the
// test chooses.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "league_run.h"
#include "league_text.h"
#include "league_verbs.h"
#include "store/records.h"

namespace league_test {

namespace fs = std::filesystem;

// 2024-01-10 12:00:00 UTC, a Wednesday of the week of Sunday 2024-01-07 (the tests run in UTC).
inline constexpr std::int64_t kWednesday = 1704888000;
inline constexpr std::int64_t kWeekS = 7 * 86400;

struct Player {
  std::string name;
  double cash = 1000.0;
  double debt = 0.0;
  std::int64_t played_s = kWednesday;
};

inline std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void spit(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// player.dat: the header record, then the players in order.
inline void write_players(const fs::path& dir, const std::vector<Player>& players) {
  std::ofstream out(dir / "player.dat", std::ios::binary | std::ios::trunc);
  game::PlayerData record{};
  std::snprintf(record.Name, sizeof record.Name, "Trottarine 'Lite' v1.0\r\n");
  out.write(reinterpret_cast<const char*>(&record), sizeof record);
  for (const Player& p : players) {
    record = game::PlayerData{};
    std::snprintf(record.Name, sizeof record.Name, "%s", p.name.c_str());
    record.LastTimePlayed = static_cast<std::int32_t>(p.played_s);
    record.CashOnHand = p.cash;
    record.TotalDebt = p.debt;
    out.write(reinterpret_cast<const char*>(&record), sizeof record);
  }
}

struct Board {
  fs::path dir;
  std::string address;
  std::string bbs_name;
  std::string public_key;  // keygen's token
  fs::path inbound() const { return dir / "in"; }
  fs::path outbound() const { return dir / "out"; }
  std::string log() const { return slurp(dir / "league.log"); }
};

class League {
 public:
  // A hub at 21:1/100 and nodes at 21:1/101, 102, ... named "Node N BBS". The hub is a board too
  // when hub_plays.
  explicit League(int nodes, bool hub_plays = false);
  ~League();
  League(const League&) = delete;
  League& operator=(const League&) = delete;

  Board& hub() { return hub_; }
  Board& node(int k) { return nodes_[static_cast<std::size_t>(k)]; }
  std::size_t nodes() const { return nodes_.size(); }
  // Runs "tt_league verb" for a board ("-v verb" for a verbose run); its output is kept in out()
  // and err().
  int run(const Board& board, const std::string& verb, std::int64_t now_s = kWednesday);
  // Moves every attached file of every board's outbound to the addressed board's inbound.
  void deliver();
  // Every node sends, the mail goes, the hub merges, the mail goes, every node receives.
  void exchange(std::int64_t now_s = kWednesday);
  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }
  const fs::path& root() const { return root_; }
  void write_config(const Board& board, const std::string& extra_lines = "");

 private:
  Board make_board(const std::string& name, int node, const std::string& bbs_name);
  Board* board_at(const std::string& address);

  fs::path root_;
  Board hub_;
  std::vector<Board> nodes_;
  bool hub_plays_;
  std::string out_;
  std::string err_;
};

// One player of the whole league, for ranking by hand.
struct Expected {
  std::string name;
  std::int64_t cents;
  std::string address;
};

// Every player of every board (address, players), ranked the way the league ranks: by net
// worth, then by name without regard to case, then by board address.
std::vector<Expected> rank_players(
    const std::vector<std::pair<std::string, std::vector<Player>>>& boards);
// The 1-based place of a board's player in ranked, 0 when absent.
std::uint32_t rank_of(const std::vector<Expected>& ranked, const std::string& name,
                      const std::string& address);
// The players of dir/player.dat that played in the week holding week_s, as write_players takes
// them (deleted ones left out).
std::vector<Player> read_players(const fs::path& dir, std::int64_t week_s);

// The standings a board installed, parsed: the whole league.dat, and one week of it (the week
// holding week_s, by default the fixture's Wednesday).
inline std::optional<league::LeagueFile> installed_file(const Board& board,
                                                        const std::string& stem = "league") {
  return league::parse_league_dat(slurp(board.dir / (stem + ".dat")), nullptr);
}
inline std::optional<league::Standings> installed(const Board& board,
                                                  std::int64_t week_s = kWednesday) {
  const auto file = installed_file(board);
  const league::Standings* s = file ? file->week(league::local_week_of(week_s)) : nullptr;
  return s != nullptr ? std::optional<league::Standings>(*s) : std::nullopt;
}

// The packet a board queued last for the hub (net 1 node 100), as its .flo names it.
inline fs::path last_queued(const Board& board) {
  std::istringstream lines(slurp(board.outbound() / "00010064.flo"));
  std::string last;
  for (std::string line; std::getline(lines, line);) {
    last = line;
  }
  return last.size() > 1 ? fs::path(last.substr(1)) : fs::path();
}

// The packet node k queues for the hub by a send at now_s, as the hub will receive it.
inline std::string queued_scores(League& league, int node, std::int64_t now_s = kWednesday) {
  EXPECT_EQ(league.run(league.node(node), "send", now_s), 0) << league.err();
  return slurp(last_queued(league.node(node)));
}

// Files directly inside dir.
inline std::vector<fs::path> files_in(const fs::path& dir) {
  std::vector<fs::path> files;
  std::error_code error;
  for (const auto& e : fs::directory_iterator(dir, error)) {
    std::error_code kind_error;
    if (e.is_regular_file(kind_error)) {
      files.push_back(e.path());
    }
  }
  return files;
}

}  // namespace league_test
