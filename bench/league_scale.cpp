// Scale of the league's hub: 10, 100 and 1,000 boards of 10,000 players each. For each size the
// inbound is filled with one signed scores packet per board, then the real tt_league hub is timed
// (checking every signature, ranking every player, writing and signing every board's standings
// and queuing them), and GNU sort is timed ranking the same entries as text
// (LC_ALL=C sort -t<TAB> -k2,2nr). Wall times, their ratio and both programs' peak resident size
// come from wait4. Then tt_league send is timed on a board of 188,000 players, with its peak
// resident size. Usage: bench_league_scale [largest board count] [players per board].
#include <fcntl.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "league_run.h"
#include "league_text.h"
#include "signing.h"
#include "store/records.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace league;

namespace {

struct Measured {
  double seconds = 0;
  double peak_mb = 0;
  int status = -1;
};

// Runs argv to its end with standard output to out (or nowhere); wall time and peak RSS.
Measured run(const std::vector<std::string>& args, const char* out = "/dev/null") {
  std::vector<char*> argv;
  for (const std::string& a : args) {
    argv.push_back(const_cast<char*>(a.c_str()));
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  Measured m;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    m.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  }
  posix_spawn_file_actions_destroy(&actions);
  m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return m;
}

struct Board {
  FtnAddress address;
  SecretKey key;
};

std::vector<Board> make_boards(int count) {
  std::vector<Board> boards;
  for (int k = 0; k < count; ++k) {
    std::array<unsigned char, crypto_sign_SEEDBYTES> seed{};
    randombytes_buf(seed.data(), seed.size());
    boards.push_back(
        {{21, static_cast<std::uint16_t>(1 + k / 1000), static_cast<std::uint16_t>(1 + k % 1000)},
         SecretKey::from_seed(seed)});
  }
  return boards;
}

// A board's players: names that repeat across boards and net worths with many ties.
std::vector<ScoreEntry> players_of(int board, int players, std::mt19937_64& random) {
  std::vector<ScoreEntry> entries;
  for (int k = 0; k < players; ++k) {
    const std::int64_t cents = static_cast<std::int64_t>(random() % 2000000) - 100000;
    entries.push_back({k % 7 == 0 ? 100000 : cents,
                       "Player " + std::to_string((k * 7919 + board * 104729) % 1000003)});
  }
  std::sort(entries.begin(), entries.end(), [](const ScoreEntry& a, const ScoreEntry& b) {
    return compare_scores(a.cents, a.name, b.cents, b.name) < 0;
  });
  entries.erase(
      std::unique(entries.begin(), entries.end(),
                  [](const ScoreEntry& a, const ScoreEntry& b) { return a.name == b.name; }),
      entries.end());
  return entries;
}

std::string money(std::int64_t cents) {
  char text[32];
  std::snprintf(text, sizeof text, "%s%lld.%02lld", cents < 0 ? "-" : "",
                static_cast<long long>(std::llabs(cents) / 100),
                static_cast<long long>(std::llabs(cents) % 100));
  return text;
}

// The hub's league.cfg, its key and inbound full of packets; the same entries as text in sort.txt.
std::uint64_t set_up(const fs::path& dir, int count, int players, std::int64_t now_s) {
  fs::remove_all(dir);
  fs::create_directories(dir / "in");
  std::array<unsigned char, crypto_sign_SEEDBYTES> seed{};
  randombytes_buf(seed.data(), seed.size());
  const SecretKey hub_key = SecretKey::from_seed(seed);
  {
    std::ofstream key(dir / "hub.key");
    key << "; bench key\n"
        << base64_encode({reinterpret_cast<const char*>(seed.data()), seed.size()}) << "\n";
  }
  fs::permissions(dir / "hub.key", fs::perms::owner_read | fs::perms::owner_write);
  std::ofstream cfg(dir / "league.cfg");
  cfg << "Role hub\nLeague Bench\nAddress 21:999/1\nBBSName Bench Hub\nKeyFile hub.key\n"
      << "Inbound in\nOutbound out\n";
  std::ofstream text(dir / "sort.txt");
  std::mt19937_64 random(42);
  std::uint64_t entries = 0;
  const std::vector<Board> boards = make_boards(count);
  for (int b = 0; b < count; ++b) {
    const Board& board = boards[static_cast<std::size_t>(b)];
    cfg << "Node " << format_address(board.address) << " "
        << public_key_text(board.key.public_key()) << " Board " << b << "\n";
    const auto list = players_of(b, players, random);
    const PacketHeader header{PacketKind::Scores,
                              board.address,
                              {21, 999, 1},
                              local_week_of(now_s),
                              1,
                              now_s,
                              "Bench",
                              "Board"};
    std::ofstream(dir / "in" / (bso_base_name(board.address) + ".tlg"), std::ios::binary)
        << scores_packet(header, list, board.key);
    for (const ScoreEntry& e : list) {
      text << e.name << '\t' << money(e.cents) << '\t' << format_address(board.address) << '\n';
    }
    entries += list.size();
  }
  return entries;
}

// A node with a player.dat of players who all played this week, and its league.cfg.
void set_up_node(const fs::path& dir, int players, std::int64_t now_s) {
  fs::remove_all(dir);
  fs::create_directories(dir / "in");
  std::array<unsigned char, crypto_sign_SEEDBYTES> seed{};
  randombytes_buf(seed.data(), seed.size());
  {
    std::ofstream key(dir / "node.key");
    key << "; bench key\n"
        << base64_encode({reinterpret_cast<const char*>(seed.data()), seed.size()}) << "\n";
  }
  fs::permissions(dir / "node.key", fs::perms::owner_read | fs::perms::owner_write);
  std::ofstream(dir / "league.cfg")
      << "Role node\nLeague Bench\nAddress 21:999/2\nBBSName Bench Node\nKeyFile node.key\n"
      << "Inbound in\nOutbound out\nHub 21:999/1 "
      << public_key_text(SecretKey::from_seed(seed).public_key()) << "\n";
  std::ofstream out(dir / "player.dat", std::ios::binary);
  game::PlayerData record{};
  std::snprintf(record.Name, sizeof record.Name, "Trottarine 'Lite' v1.0\r\n");
  out.write(reinterpret_cast<const char*>(&record), sizeof record);
  std::mt19937_64 random(7);
  for (int k = 0; k < players; ++k) {
    record = game::PlayerData{};
    std::snprintf(record.Name, sizeof record.Name, "Caller number %d of the bench", k);
    record.LastTimePlayed = static_cast<std::int32_t>(now_s - 60);
    record.CashOnHand = static_cast<double>(random() % 10000000) / 100.0;
    out.write(reinterpret_cast<const char*>(&record), sizeof record);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int largest = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int players = argc > 2 ? std::atoi(argv[2]) : 10000;
  if (sodium_init() < 0 || largest < 1 || players < 1) {
    std::fprintf(stderr, "Usage: bench_league_scale [largest board count] [players per board]\n");
    return 2;
  }
  const fs::path dir =
      fs::temp_directory_path() / ("trott-league-bench-" + std::to_string(getpid()));
  const auto now_s = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  std::printf("boards     players   hub s  sort s  sort/hub  hub peak RSS  sort peak RSS\n");
  for (int count = 10; count <= largest; count *= 10) {
    const std::uint64_t entries = set_up(dir, count, players, now_s);
    // The set-up's files go to the disk first: the hub syncs its file system before it saves its
    // state, and must not be timed for writing what the set-up wrote.
    ::sync();
    const Measured hub = run({TROTT_TT_LEAGUE, "hub", (dir / "league.cfg").string()});
    const Measured sort = run({"env", "LC_ALL=C", "sort", "-t", "\t", "-k2,2nr", "-o",
                               (dir / "sorted.txt").string(), (dir / "sort.txt").string()});
    std::printf("%6d %11s %7.2f %7.2f %8.2fx %10.1f MB %11.1f MB%s\n", count,
                thousands(entries).c_str(), hub.seconds, sort.seconds, sort.seconds / hub.seconds,
                hub.peak_mb, sort.peak_mb, hub.status == 0 ? "" : "  (hub failed)");
    std::fflush(stdout);
  }
  constexpr int kSendPlayers = 188000;
  set_up_node(dir, kSendPlayers, now_s);
  ::sync();
  const Measured send = run({TROTT_TT_LEAGUE, "send", (dir / "league.cfg").string()});
  std::printf("send of %s players: %.2f s, peak RSS %.1f MB%s\n", thousands(kSendPlayers).c_str(),
              send.seconds, send.peak_mb, send.status == 0 ? "" : "  (send failed)");
  if (std::getenv("TROTT_BENCH_KEEP") == nullptr) {
    fs::remove_all(dir);
  }
  return 0;
}
