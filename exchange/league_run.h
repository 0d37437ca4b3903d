// What tt_league's verbs share. A run loads its config (league.cfg or league-NAME.cfg), holds the
// league's spool lock for its whole length (so two runs of one league never interleave), loads the
// state and the key, does its work and saves the state (league_verbs.h). The clock is passed in, so
// every verb can be run at any moment of any week; local time (the league week) comes from the
// door's. Each verb is in the file its header names (node_verbs.h, receive_verb.h, hub_verb.h,
// member_verbs.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "league_config.h"
#include "league_io.h"
#include "league_log.h"
#include "league_state.h"
#include "packet_check.h"
#include "signing.h"

namespace league {

inline constexpr int kExitOk = 0;        // all went well
inline constexpr int kExitRejected = 1;  // a packet was rejected, or could not be built or queued
inline constexpr int kExitUsage = 2;     // usage or configuration error

// Weeks either side of the current one that packets may be for: last week's late packets, and the
// week ahead of a board whose Sunday came first (an earlier time zone, a clock a little fast).
inline constexpr std::int64_t kWeeksBehind = 1;
inline constexpr std::int64_t kWeeksAhead = 1;
// A packet built by a clock further ahead of the receiver's than this is refused.
inline constexpr std::int64_t kClockSlackS = 3 * 3600;
// After a week ends, nodes send its final scores again for this long, and the hub takes late
// packets for it for a day more (for the mail, and for boards whose Sunday comes later).
inline constexpr std::int64_t kGraceS = 2 * 86400;
inline constexpr std::int64_t kHubGraceS = kGraceS + 86400;

struct LeagueRun {
  LeagueConfig config;
  SecretKey key;
  LeagueState state;
  LeagueLog log;
  std::filesystem::path spool;  // STEM.spool beside the config
  std::int64_t now_s = 0;
  bool verbose = false;
  std::ostream& out;
  std::ostream& err;
  int exit_code = kExitOk;
  std::vector<std::filesystem::path> handled;  // inbound files to remove once the state is saved
  std::vector<std::filesystem::path> fresh{};  // hub: spool files verified and kept by this run

  LeagueWeek week() const { return local_week_of(now_s); }
  std::filesystem::path out_dir() const { return spool / "out"; }
  void note(std::string_view file, std::string_view sender, std::string_view what) const {
    log.write(now_s, file, sender, what);
  }
  std::ostream& say() const;  // standard output with -v, else nowhere
  void warn(const std::string& text) const { err << "tt_league: warning: " << text << "\n"; }
  void reject(const std::filesystem::path& file, std::string_view sender, const std::string& why);
  void ignore(const std::filesystem::path& file, std::string_view sender,
              const std::string& why) const;
  bool save_state();      // false (and says so) when it cannot be written
  void remove_handled();  // the inbound files whose fate the saved state holds
};

// "too far ahead", "old week" or "" for a week in the window around now.
std::string week_window_problem(const LeagueWeek& week, const LeagueWeek& now);
// "" or why a packet built at created_s cannot come from a clock close enough to now_s.
std::string clock_problem(std::int64_t created_s, std::int64_t now_s);
// Reads and checks one packet file, opened once without following a link, with the given key
// lookup (standings collected when given). With keep set, the bytes read are also written to it,
// so that what is kept is exactly what was verified.
PacketCheck check_packet_file(const std::filesystem::path& file, const KeyLookup& key_for,
                              Standings* standings, NewFile* keep = nullptr);
// The header of one of our own packet files, if it can be read.
std::optional<PacketHeader> packet_header_of(const std::filesystem::path& file);
// Writes a whole packet under out_dir and queues it to `to`, in place of an earlier packet of the
// same kind and week still waiting there; false (and says why) when it cannot.
bool queue_packet(LeagueRun& run, const PacketHeader& header, const std::string& packet,
                  std::string* file_name);
// Queues a packet already written to out_dir / file_name; "" or why it could not. Writes no log,
// so runs for different destinations may go side by side.
std::string attach_written(const LeagueRun& run, const PacketHeader& header,
                           const std::string& file_name, Sync sync = Sync::Now);
// The same, and a failure is logged and told.
bool queue_written(LeagueRun& run, const PacketHeader& header, const std::string& file_name,
                   Sync sync = Sync::Now);
// The header of this board's next packet of a kind to `to`, with the next sequence number.
PacketHeader next_header(LeagueRun& run, PacketKind kind, const FtnAddress& to,
                         const LeagueWeek& week);
// A signed scores packet of the entries (the best kMaxEntries of them, already in order).
std::string scores_packet(const PacketHeader& header, const std::vector<ScoreEntry>& entries,
                          const SecretKey& key);
// A signed packet of this board's: the header, then body.
std::string signed_packet(const PacketHeader& header, std::string_view body, const SecretKey& key);

}  // namespace league
