// Queues a packet to another board in a binkley-style outbound (BSO), the way binkd, BinkIT and
// Mystic's mailer read it: a normal-flavour file attach (.flo) named after the destination's net
// and node, written while holding the destination's .bsy lock so the mailer never reads it half
// written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "ftn_address.h"

namespace league {

// The outbound directory for a destination: Outbound itself in this board's zone, Outbound.zzz
// (the zone in three hex digits) for another zone.
std::filesystem::path outbound_for(const std::filesystem::path& outbound, std::uint16_t own_zone,
                                   const FtnAddress& to);

// Lists file (an absolute path) in the destination's .flo with "^", so the mailer deletes it once
// sent. Attaches of ours still waiting there (files in ours_dir) are dropped with their files: only
// the newest packet needs to travel. False with *error when the outbound is busy or not writable.
bool queue_attach(const std::filesystem::path& outbound, std::uint16_t own_zone,
                  const FtnAddress& to, const std::filesystem::path& file,
                  const std::filesystem::path& ours_dir, std::string* error);

}  // namespace league
