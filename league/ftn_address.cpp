// Address text in both directions, and the two file-name forms of an address.
#include "ftn_address.h"

#include <charconv>
#include <cstdio>

namespace league {

namespace {

// Reads a decimal number up to the next stop character (or the end when stop is 0).
bool take_number(std::string_view& text, char stop, std::uint16_t* out) {
  const std::size_t end = stop == 0 ? text.size() : text.find(stop);
  if (end == std::string_view::npos || end == 0 || end > 5) {
    return false;
  }
  unsigned value = 0;
  const auto [ptr, error] = std::from_chars(text.data(), text.data() + end, value);
  if (error != std::errc() || ptr != text.data() + end || value > 0xFFFF) {
    return false;
  }
  *out = static_cast<std::uint16_t>(value);
  text.remove_prefix(stop == 0 ? end : end + 1);
  return true;
}

}  // namespace

std::optional<FtnAddress> parse_address(std::string_view text) {
  FtnAddress address;
  if (!take_number(text, ':', &address.zone) || !take_number(text, '/', &address.net) ||
      !take_number(text, 0, &address.node) || address.zone == 0) {
    return std::nullopt;
  }
  return address;
}

std::string format_address(const FtnAddress& address) {
  char text[24];
  std::snprintf(text, sizeof text, "%u:%u/%u", address.zone, address.net, address.node);
  return text;
}

std::string bso_base_name(const FtnAddress& address) {
  char text[12];
  std::snprintf(text, sizeof text, "%04x%04x", address.net, address.node);
  return text;
}

std::string address_file_name(const FtnAddress& address) {
  char text[24];
  std::snprintf(text, sizeof text, "%u-%u-%u", address.zone, address.net, address.node);
  return text;
}

}  // namespace league
