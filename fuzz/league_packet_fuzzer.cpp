// Any bytes as a league packet, through the check every receiver runs: once as they come, and once
// re-signed with the key the check trusts, so that the checks behind the signature (ranges, order,
// counts) see arbitrary contents too.
#include <cstddef>
#include <cstdint>
#include <string>

#include "league_dat.h"
#include "packet_check.h"
#include "signing.h"

namespace {

const league::SecretKey& fixed_key() {
  static const league::SecretKey key = league::SecretKey::from_seed({});
  return key;
}

void check(const std::string& bytes) {
  const std::string public_key = fixed_key().public_key();
  league::MemorySource source(bytes);
  league::Standings standings;
  (void)league::check_packet(
      source, bytes.size(), [&](const league::PacketHeader&) { return &public_key; }, &standings);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  check(bytes);
  std::string signed_bytes = bytes;
  league::sign_packet(signed_bytes, fixed_key());
  check(signed_bytes);
  return 0;
}
