// FidoNet-style addresses of the boards in a league (ZONE:NET/NODE, no points) and the names the
// binkley-style outbound gives them. An address only ever reaches a file name through these
// functions, which build it from the three numbers, never from text a packet carried.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace league {

struct FtnAddress {
  std::uint16_t zone = 0;
  std::uint16_t net = 0;
  std::uint16_t node = 0;
  auto operator<=>(const FtnAddress&) const = default;
};

// "21:1/100" -> {21, 1, 100}; nullopt unless it is exactly three decimal numbers in range, zone
// >= 1.
std::optional<FtnAddress> parse_address(std::string_view text);
std::string format_address(const FtnAddress& address);     // "21:1/100"
std::string bso_base_name(const FtnAddress& address);      // "00010064": net and node in hex
std::string address_file_name(const FtnAddress& address);  // "21-1-100", for spool files

}  // namespace league
