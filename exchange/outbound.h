// Queues a packet to another board in a binkley-style outbound (BSO), the way binkd, BinkIT and
// Mystic's mailer read it: a normal-flavour file attach (.flo) named after the destination's net
// and node, changed while holding the destination's .bsy lock by a whole new .flo renamed over the
// old, so the mailer never reads it half written and no line of another program is ever lost.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "ftn_address.h"
#include "league_io.h"

namespace league {

// The outbound directory for a destination: Outbound itself in this board's zone, Outbound.zzz
// (the zone in three hex digits) for another zone.
std::filesystem::path outbound_for(const std::filesystem::path& outbound, std::uint16_t own_zone,
                                   const FtnAddress& to);

// Lists file (an absolute path) in the destination's .flo with "^", so the mailer deletes it once
// sent. An attach of ours still waiting there (a file in ours_dir) for which replaces(path) says
// so is dropped with its file: only the newest packet of a week needs to travel. False with *error
// when the outbound is busy or not writable.
bool queue_attach(const std::filesystem::path& outbound, std::uint16_t own_zone,
                  const FtnAddress& to, const std::filesystem::path& file,
                  const std::filesystem::path& ours_dir,
                  const std::function<bool(const std::filesystem::path&)>& replaces,
                  std::string* error, Sync sync = Sync::Now);

}  // namespace league
