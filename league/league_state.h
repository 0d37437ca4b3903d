// What tt_league remembers between runs, in league.spool/state beside league.cfg: this board's last
// sequence number, the last packet sent and received, and for every peer the highest sequence
// number accepted from it and when it was last heard from. Text, one line per fact; saved whole by
// replacing the file, so a run killed midway leaves the previous state.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ftn_address.h"
#include "league_week.h"

namespace league {

struct PeerState {
  FtnAddress address;
  std::uint64_t last_sequence = 0;  // highest accepted; a packet not above it is a replay
  std::int64_t heard_s = 0;         // last verified packet from it; 0 = never
};

struct PacketNote {
  std::int64_t at_s = 0;
  FtnAddress peer;  // to whom it was sent, or from whom it came
  LeagueWeek week;
  std::uint64_t sequence = 0;
  std::string file;
};

struct LeagueState {
  std::uint64_t sequence = 0;  // the last this board used as a sender
  std::optional<PacketNote> sent;
  std::optional<PacketNote> received;
  std::vector<PeerState> peers;

  PeerState& peer(const FtnAddress& address);  // added when first met
  const PeerState* find_peer(const FtnAddress& address) const;
  // The next sequence number to send: above every earlier one, and never below the clock, so a
  // board whose state file was lost still counts upwards.
  std::uint64_t next_sequence(std::int64_t now_s);
};

std::string format_state(const LeagueState& state);
LeagueState parse_state(std::string_view text);  // lines it does not understand are skipped

// Replaces path with bytes through a scratch file and a rename; false when it cannot.
bool replace_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace league
