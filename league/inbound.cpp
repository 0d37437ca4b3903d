// Listing, moving and naming packet files.
#include "inbound.h"

#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace league {

namespace {

// The name must be longer than the extension, so a file called just .tlg is refused while
// 0a1b2c3d.TLG passes. Only the tail counts: a.tlg.1, a name move_to_bad can give, does not match.
bool is_packet_name(const std::string& name) {
  // sizeof counts the terminating zero, so this is 5 - 1 = 4.
  const std::size_t n = sizeof kPacketExtension - 1;
  if (name.size() <= n) {
    return false;
  }
  for (std::size_t k = 0; k < n; ++k) {
    const char c = name[name.size() - n + k];
    // Without the cast a byte above 0x7F could reach tolower as a negative value, which is
    // undefined.
    if (std::tolower(static_cast<unsigned char>(c)) != kPacketExtension[k]) {
      return false;
    }
  }
  return true;
}

}  // namespace

// An inbound that cannot be opened gives an empty list. Subdirectories are not entered, so files
// already in bad/ are not picked up again.
std::vector<std::filesystem::path> inbound_packets(const std::filesystem::path& inbound) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(inbound, error)) {
    std::error_code kind_error;
    if (entry.is_regular_file(kind_error) && is_packet_name(entry.path().filename().string())) {
      files.push_back(entry.path());
    }
  }
  // Directory order is unspecified; sorting makes the order in which packets are handled
  // repeatable.
  std::sort(files.begin(), files.end());
  return files;
}

bool move_file(const std::filesystem::path& file, const std::filesystem::path& destination) {
  std::error_code error;
  std::filesystem::rename(file, destination, error);
  if (!error) {
    return true;
  }
  // The copy is made beside the destination, so the second rename stays within one file system and
  // a half-copied file never stands under the final name.
  const std::filesystem::path scratch = destination.string() + ".tmp";
  std::filesystem::copy_file(file, scratch, std::filesystem::copy_options::overwrite_existing,
                             error);
  if (!error) {
    std::filesystem::rename(scratch, destination, error);
  }
  if (error) {
    std::filesystem::remove(scratch, error);
    return false;
  }
  std::filesystem::remove(file, error);
  return true;
}

bool move_to_bad(const std::filesystem::path& file, const std::filesystem::path& inbound) {
  const std::filesystem::path bad = inbound / "bad";
  std::error_code error;
  std::filesystem::create_directories(bad, error);
  std::filesystem::path target = bad / file.filename();
  for (int k = 1; std::filesystem::exists(target, error) && k < 1000; ++k) {
    target = bad / (file.filename().string() + "." + std::to_string(k));
  }
  std::filesystem::rename(file, target, error);
  return !error;
}

std::string packet_file_name(const FtnAddress& from, const FtnAddress& to, std::uint64_t sequence) {
  // The separators keep the numbers apart: without the #, node 1 with sequence 23 and node 12 with
  // sequence 3 would hash the same text.
  const std::string key =
      format_address(from) + ">" + format_address(to) + "#" + std::to_string(sequence);
  unsigned char hash[crypto_generichash_BYTES_MIN];
  crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(key.data()),
                     key.size(), nullptr, 0);
  char name[16];
  std::snprintf(name, sizeof name, "%02x%02x%02x%02x", hash[0], hash[1], hash[2], hash[3]);
  return name + std::string(kPacketExtension);
}

}  // namespace league
