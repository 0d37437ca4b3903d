// Any bytes from a raw telnet caller. Checks that the filter gives the same data however the bytes
// are split, and that our own escaped output reads back as the data it came from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "telnet.h"

namespace {

// The caller's data as the filter must deliver it: CR LF, CR NUL, CR and LF each one CR.
std::string enter_normalised(std::string_view in) {
  std::string out;
  bool after_cr = false;
  for (const char c : in) {
    if (after_cr && (c == '\n' || c == '\0')) {
      after_cr = false;
      continue;
    }
    after_cr = c == '\r';
    out += c == '\n' ? '\r' : c;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::size_t chunk = data[0] % 16 + 1;
  const std::string_view in(reinterpret_cast<const char*>(data) + 1, size - 1);

  door::TelnetFilter whole;
  std::string whole_data, whole_replies;
  whole.feed(in, whole_data, whole_replies);

  door::TelnetFilter split;
  std::string split_data, split_replies;
  for (std::size_t at = 0; at < in.size(); at += chunk) {
    split.feed(in.substr(at, chunk), split_data, split_replies);
  }
  if (whole_data != split_data || whole_replies != split_replies ||
      whole.columns() != split.columns() || whole.rows() != split.rows()) {
    std::abort();
  }

  std::string wire;
  door::TelnetFilter::escape(in, wire);
  door::TelnetFilter reader;
  std::string read_back, replies;
  reader.feed(wire, read_back, replies);
  if (read_back != enter_normalised(in) || !replies.empty()) {
    std::abort();
  }
  return 0;
}
