// Text that crosses between boards: names and BBS names are untrusted bytes, so every writer of a
// bulletin, a page, league.dat or a log line passes them through printable() first. Also the name
// order of the standings (case ignored, then the bytes) and base64 for the keys in league.cfg.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace league {

std::string printable(std::string_view text);  // drops control bytes, as door::printable does
// Orders names as the standings do: letters compared without regard to case, then the raw bytes.
int compare_names(std::string_view a, std::string_view b);
int compare_folded(std::string_view a, std::string_view b);  // letters without regard to case only
std::string thousands(std::uint64_t n);                      // "48,210"
std::string ordinal(std::uint32_t n);                        // "1st", "2nd", "11th", "31st"
// "31st of 48,210 players on 117 boards", the caller's place in the league.
std::string rank_phrase(std::uint32_t rank, std::uint32_t players, std::uint32_t boards);
std::string base64_encode(std::string_view bytes);
std::optional<std::string> base64_decode(std::string_view text);  // nullopt on any bad character

}  // namespace league
