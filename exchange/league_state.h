// What tt_league remembers between runs, in STEM.spool/state beside the config: this board's last
// sequence number; the packets it last sent and received; for every peer when it was last heard
// from and, for each recent week, the highest sequence number accepted from it (a packet not above
// it is a replay); on a hub the weeks whose standings are still to go out and the removed nodes
// already told; on a node whether the hub removed it. Text, one line per fact, saved whole by the
// league's file layer, so a run killed midway leaves the previous state.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ftn_address.h"
#include "league_week.h"

namespace league {

struct PeerState {
  FtnAddress address;
  std::int64_t heard_s = 0;                                  // last verified packet; 0 = never
  std::vector<std::pair<std::int64_t, std::uint64_t>> seen;  // week index, highest sequence

  std::uint64_t last_sequence(const LeagueWeek& week) const;
  void accept(const LeagueWeek& week, std::uint64_t sequence);
};

struct PacketNote {
  std::int64_t at_s = 0;
  FtnAddress peer;  // to whom it was sent, or from whom it came
  LeagueWeek week;
  std::uint64_t sequence = 0;
  std::string file;
};

struct LeagueState {
  std::uint64_t sequence = 0;    // the last this board used as a sender
  std::vector<PacketNote> sent;  // the last packet sent for each recent week, newest first
  std::optional<PacketNote> received;
  std::vector<PeerState> peers;
  std::vector<std::int64_t> dirty;       // hub: week indexes whose standings are still to go out
  std::vector<FtnAddress> told_removed;  // hub: nodes that got their removal notice
  std::int64_t removed_s = 0;            // node: when the hub's removal notice came; 0 = a member
  std::int64_t first_sent_s = 0;         // node: the first send, for the silent-hub warning

  PeerState& peer(const FtnAddress& address);  // added when first met
  const PeerState* find_peer(const FtnAddress& address) const;
  // The next sequence number to send: above every earlier one, and never below the clock, so a
  // board whose state file was lost still counts upwards.
  std::uint64_t next_sequence(std::int64_t now_s);
  void note_sent(PacketNote note);  // keeps one per week, for the weeks still open
  void mark_dirty(const LeagueWeek& week);
  // Forgets sequences and notes of weeks before oldest.
  void forget_before(const LeagueWeek& oldest);
};

std::string format_state(const LeagueState& state);
LeagueState parse_state(std::string_view text);  // lines it does not understand are skipped

}  // namespace league
