// The league fixture's boards, configs and stand-in mailer.
#include "league_fixture.h"

#include <sodium.h>
#include <stdlib.h>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ftn_address.h"
#include "league_week.h"

namespace league_test {

// Builds the league on disk in two passes: first the boards with their keys, then the configs. The
// order matters, because the hub's config lists each node's public key and a node's config names
// the hub's, so the keys must exist before the configs are written.
League::League(int nodes, bool hub_plays) : hub_plays_(hub_plays) {
  // sodium_init gives 1 when the library is already running, as with the second League of a
  // process, so only a negative result is a failure.
  if (sodium_init() < 0) {
    throw std::runtime_error("libsodium cannot start");
  }
  // The league week is the board's local one: the tests run in UTC unless one says otherwise.
  setenv("TZ", "UTC", 1);
  tzset();
  std::string pattern = (fs::temp_directory_path() / "trott-league-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, hence the writable string, and root_ is
  // taken from it only afterwards.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a temporary directory");
  }
  root_ = pattern;
  hub_ = make_board("hub", 100, "The Hub BBS");
  // k = 0 makes node1 at 21:1/101, named Node 1 BBS, so node(k) has the node number 101 + k.
  for (int k = 0; k < nodes; ++k) {
    nodes_.push_back(make_board("node" + std::to_string(k + 1), 101 + k,
                                "Node " + std::to_string(k + 1) + " BBS"));
  }
  write_config(hub_);
  for (const Board& n : nodes_) {
    write_config(n);
  }
}

League::~League() {
  std::error_code ignored;
  // With an error_code, a failed removal is not thrown as a filesystem_error, which would end the
  // program if it left a destructor.
  fs::remove_all(root_, ignored);
}

// Makes the directories before the key file, since the key is written into b.dir. A failed key is
// recorded as a test failure and leaves public_key empty; construction goes on.
Board League::make_board(const std::string& name, int node, const std::string& bbs_name) {
  Board b;
  b.dir = root_ / name;
  b.address = "21:1/" + std::to_string(node);
  b.bbs_name = bbs_name;
  fs::create_directories(b.inbound());
  fs::create_directories(b.outbound());
  std::string error;
  const auto key = league::create_key_file(b.dir / "secret.key", &error);
  EXPECT_TRUE(key.has_value()) << error;
  b.public_key = key.value_or("");
  return b;
}

void League::write_config(const Board& b, const std::string& extra_lines) {
  // The address is compared as well, so a copy of the hub's Board gets the hub's config too.
  const bool is_hub = &b == &hub_ || b.address == hub_.address;
  std::string text = "; a test league\nRole " + std::string(is_hub ? "hub" : "node") +
                     "\nLeague TestLeague\nAddress " + b.address + "\nBBSName " + b.bbs_name +
                     "\nKeyFile secret.key\nInbound in\nOutbound out\n";
  if (is_hub) {
    for (const Board& n : nodes_) {
      text += "Node " + n.address + " " + n.public_key + " " + n.bbs_name + "\n";
    }
    if (hub_plays_) {
      text += "DoorDir .\n";
    }
  } else {
    text += "Hub " + hub_.address + " " + hub_.public_key + "\n";
  }
  spit(b.dir / "league.cfg", text + extra_lines);
}

// Splits verb at white space, so "-v send" gives two arguments; the config path is added
// afterwards as one argument and may contain spaces. out_ and err_ hold the latest run only.
int League::run(const Board& board, const std::string& verb, std::int64_t now_s) {
  std::ostringstream out;
  std::ostringstream err;
  std::vector<std::string> args;
  std::istringstream words(verb);
  for (std::string word; words >> word;) {
    args.push_back(word);
  }
  args.push_back((board.dir / "league.cfg").string());
  const int code = league::run_league(args, now_s, out, err);
  out_ = out.str();
  err_ = err.str();
  return code;
}

// The pointer leads into hub_ or nodes_ and stays valid because nodes_ is not resized after the
// constructor; an address outside the league gives null.
Board* League::board_at(const std::string& address) {
  if (address == hub_.address) {
    return &hub_;
  }
  for (Board& n : nodes_) {
    if (n.address == address) {
      return &n;
    }
  }
  return nullptr;
}

void League::deliver() {
  std::vector<Board*> all{&hub_};
  for (Board& n : nodes_) {
    all.push_back(&n);
  }
  for (Board* from : all) {
    // files_in returns a finished list, so deleting files inside the loop does not disturb a
    // directory walk.
    for (const fs::path& flo : files_in(from->outbound())) {
      if (flo.extension() != ".flo") {
        continue;
      }
      // 00010065.flo: net 1, node 0x65, in this zone.
      const std::string base = flo.stem().string();
      const int net = std::stoi(base.substr(0, 4), nullptr, 16);
      const int node = std::stoi(base.substr(4, 4), nullptr, 16);
      Board* to = board_at("21:" + std::to_string(net) + "/" + std::to_string(node));
      std::istringstream lines(slurp(flo));
      for (std::string line; std::getline(lines, line);) {
        const fs::path file = line.substr(1);
        // A ^ before the path marks a file to be deleted once sent, so it is copied and then
        // removed. Files for an address the league does not hold stay where they are, but their
        // .flo is deleted all the same.
        if (to != nullptr && line[0] == '^') {
          fs::copy_file(file, to->inbound() / file.filename(),
                        fs::copy_options::overwrite_existing);
          fs::remove(file);
        }
      }
      fs::remove(flo);
    }
  }
}

// A failed verb is recorded and the round goes on, so one failure can bring on later ones; look at
// the first.
void League::exchange(std::int64_t now_s) {
  for (const Board& n : nodes_) {
    EXPECT_EQ(run(n, "send", now_s), 0) << err_;
  }
  deliver();
  EXPECT_EQ(run(hub_, "hub", now_s), 0) << err_;
  deliver();
  for (const Board& n : nodes_) {
    EXPECT_EQ(run(n, "receive", now_s), 0) << err_;
  }
}

std::vector<Expected> rank_players(
    const std::vector<std::pair<std::string, std::vector<Player>>>& boards) {
  std::vector<Expected> all;
  for (const auto& [address, players] : boards) {
    for (const Player& p : players) {
      // Rounding, not truncation, gives the cents: 0.29 * 100 is a little under 29 as a double and
      // would be cut to 28.
      all.push_back({p.name, std::llround((p.cash - p.debt) * 100), address});
    }
  }
  std::sort(all.begin(), all.end(), [](const Expected& a, const Expected& b) {
    if (a.cents != b.cents) {
      return a.cents > b.cents;
    }
    if (const int f = league::compare_folded(a.name, b.name); f != 0) {
      return f < 0;
    }
    // Addresses are compared parsed, because as text 21:1/1000 would come before 21:1/101. The
    // exact name decides last, for two players of one board whose names differ in case alone.
    const auto aa = *league::parse_address(a.address);
    const auto ba = *league::parse_address(b.address);
    return aa != ba ? aa < ba : a.name < b.name;
  });
  return all;
}

std::uint32_t rank_of(const std::vector<Expected>& ranked, const std::string& name,
                      const std::string& address) {
  for (std::size_t k = 0; k < ranked.size(); ++k) {
    // The name alone is not enough, as two boards may each have a player of that name.
    if (ranked[k].name == name && ranked[k].address == address) {
      return static_cast<std::uint32_t>(k + 1);
    }
  }
  return 0;
}

std::vector<Player> read_players(const fs::path& dir, std::int64_t week_s) {
  std::vector<Player> players;
  std::ifstream in(dir / "player.dat", std::ios::binary);
  game::PlayerData record{};
  // The first record is the header that write_players puts in front, so it is read and dropped. A
  // missing file fails here and gives an empty list.
  in.read(reinterpret_cast<char*>(&record), sizeof record);
  const league::LeagueWeek week = league::local_week_of(week_s);
  while (in.read(reinterpret_cast<char*>(&record), sizeof record)) {
    // The field is a signed 32-bit number; going through uint32_t keeps times past January 2038
    // positive, where direct widening would make them negative.
    const auto played_s =
        static_cast<std::int64_t>(static_cast<std::uint32_t>(record.LastTimePlayed));
    if (league::local_week_of(played_s) == week && std::strcmp(record.Name, "*DELETED*") != 0) {
      players.push_back({record.Name, record.CashOnHand, record.TotalDebt, played_s});
    }
  }
  return players;
}

}  // namespace league_test
