// Any bytes from a raw telnet caller, through the telnet filter and on into the key decoder as the
// socket line feeds them. Checks that the filter gives the same data however the bytes are split,
// that our own escaped output reads back as the data it came from, and that the decoder turns every
// byte into at most one key and keeps nothing back once it has been quiet long enough.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "keys.h"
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

  door::KeyDecoder decoder;
  decoder.set_utf8_input((data[0] & 0x80) != 0);
  std::size_t keys = 0;
  for (std::size_t i = 0; i < split_data.size(); ++i) {
    decoder.feed(static_cast<std::uint8_t>(split_data[i]));
    if (i % 7 == 6) {
      decoder.elapse(data[0] % 3 * 60);
    }
    while (decoder.pop()) {
      ++keys;
    }
  }
  decoder.elapse(door::kEscTimeoutMs);
  while (decoder.pop()) {
    ++keys;
  }
  if (keys > split_data.size() || decoder.is_waiting_on_escape()) {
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
