// The league's files in the mailer's inbound: which files are ours (*.tlg, any letter case; the
// mailer's own partial files never match), and what happens to a rejected one: it is moved
// unchanged to Inbound/bad/. File names come from the directory listing, never from a packet, and
// a name too long to take a suffix is shortened in bad/, so no name can stop a later run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ftn_address.h"

namespace league {

inline constexpr char kPacketExtension[] = ".tlg";

std::vector<std::filesystem::path> inbound_packets(const std::filesystem::path& inbound);
// Moves file into inbound/bad/, under a new name if that one is taken; false when it cannot.
bool move_to_bad(const std::filesystem::path& file, const std::filesystem::path& inbound);
// The file name a packet travels under: eight hex digits that differ for every sender, receiver
// and sequence number, so packets never collide in an inbound (and fit 8.3 mailers).
std::string packet_file_name(const FtnAddress& from, const FtnAddress& to, std::uint64_t sequence);

}  // namespace league
