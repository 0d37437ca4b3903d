// The whole-packet check that every receiver runs before it believes a byte of a packet: size
// limits, the header, the sender's key, the signature, then every entry's range and order. The
// signature is checked over the whole file even when the contents are broken, so that a file
// damaged on the way is reported as such.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "league_dat.h"
#include "packet.h"

namespace league {

struct PacketCheck {
  bool is_sound = false;    // signed by the sender's key and well formed throughout
  bool has_header = false;  // the header could be read, so header.from names the claimed sender
  PacketHeader header;
  std::uint32_t entries = 0;  // scores: players; standings: this board's ranked players
  std::string join_key;       // a join request's public key (32 raw bytes), which signed it
  std::string reason;         // why it is not sound
};

// The public key of the sender a header names, or nullptr when it is not one we trust.
using KeyLookup = std::function<const std::string*(const PacketHeader&)>;

// Reads size bytes of source as one packet. Standings are also collected into *standings when it
// is given (league, week, sequence and the lists; the caller fills in its own board). A join
// request is checked against the key it carries; key_for is not asked for it.
PacketCheck check_packet(ByteSource& source, std::uint64_t size, const KeyLookup& key_for,
                         Standings* standings);

}  // namespace league
