// tt_league's verbs and what they share. A run loads league.cfg, holds the spool's lock for its
// whole length (so two runs never interleave), loads the state and the key, does its work and
// saves the state. The clock is passed in, so every verb can be run at any moment of any week.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "league_config.h"
#include "league_log.h"
#include "league_state.h"
#include "packet_check.h"
#include "signing.h"

namespace league {

inline constexpr int kExitOk = 0;        // all went well
inline constexpr int kExitRejected = 1;  // a packet was rejected, or could not be built or queued
inline constexpr int kExitUsage = 2;     // usage or configuration error

// Weeks either side of the current one that packets may be for: a packet built just before
// midnight on Sunday may arrive in the next week, and clocks differ by a little.
inline constexpr std::int64_t kWeeksBehind = 1;
inline constexpr std::int64_t kWeeksAhead = 1;

struct LeagueRun {
  LeagueConfig config;
  SecretKey key;
  LeagueState state;
  LeagueLog log;
  std::filesystem::path spool;  // league.spool beside league.cfg
  std::int64_t now_s = 0;
  std::ostream& out;
  std::ostream& err;
  int exit_code = kExitOk;

  LeagueWeek week() const { return league_week_of(now_s); }
  std::filesystem::path out_dir() const { return spool / "out"; }
  void note(std::string_view file, std::string_view sender, std::string_view what) const {
    log.write(now_s, file, sender, what);
  }
  void reject(const std::filesystem::path& file, std::string_view sender, const std::string& why);
  void ignore(const std::filesystem::path& file, std::string_view sender,
              const std::string& why) const;
};

// Runs "tt_league VERB ARGS..." (args without the program name); returns the exit code.
int run_league(const std::vector<std::string>& args, std::int64_t now_s, std::ostream& out,
               std::ostream& err);

int run_send(LeagueRun& run);
int run_receive(LeagueRun& run);
int run_hub(LeagueRun& run);

// "too far ahead", "old week" or "" for a week in the window around now.
std::string week_window_problem(const LeagueWeek& week, const LeagueWeek& now);
// Reads and checks one packet file with the given key lookup (standings collected when given).
PacketCheck check_packet_file(const std::filesystem::path& file, const KeyLookup& key_for,
                              Standings* standings);
// Writes a whole packet under out_dir and queues it to `to`; false (and says why) when it cannot.
bool queue_packet(LeagueRun& run, const FtnAddress& to, const std::string& packet,
                  std::uint64_t sequence, std::string* file_name);
// A signed scores packet of the entries (the best kMaxEntries of them).
std::string scores_packet(const PacketHeader& header, const std::vector<ScoreEntry>& entries,
                          const SecretKey& key);
// Queues a packet already written to out_dir / file_name.
bool queue_written(LeagueRun& run, const FtnAddress& to, const std::string& file_name);

}  // namespace league
