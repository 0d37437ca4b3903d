// Listing, rejecting and naming packet files.
#include "inbound.h"

#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "league_io.h"

namespace league {

namespace {

// Names in bad/ stay well inside a file system's 255 bytes, with room for a ".N" suffix.
constexpr std::size_t kLongestBadName = 200;

// Compares the last four characters with ".tlg" in lower case, so "A1B2.TLG" matches. A name that
// is nothing but ".tlg" is refused, since a packet needs something before the extension.
bool is_packet_name(const std::string& name) {
  const std::size_t n = sizeof kPacketExtension - 1;
  if (name.size() <= n) {
    return false;
  }
  for (std::size_t k = 0; k < n; ++k) {
    const char c = name[name.size() - n + k];
    // tolower is undefined for negative values, which a plain char above 127 may be, hence the
    // cast.
    if (std::tolower(static_cast<unsigned char>(c)) != kPacketExtension[k]) {
      return false;
    }
  }
  return true;
}

std::string short_name(const std::string& name) {
  if (name.size() <= kLongestBadName) {
    return name;
  }
  unsigned char hash[crypto_generichash_BYTES_MIN];
  crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(name.data()),
                     name.size(), nullptr, 0);
  char tail[24];
  std::snprintf(tail, sizeof tail, "~%02x%02x%02x%02x.tlg", hash[0], hash[1], hash[2], hash[3]);
  // 184 characters of the name plus a 13-character tail make 197, within the limit. The hash
  // covers the whole name, so two long names that differ only near the end still part.
  return name.substr(0, kLongestBadName - 16) + tail;
}

}  // namespace

std::vector<std::filesystem::path> inbound_packets(const std::filesystem::path& inbound) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  // With the error code given, an inbound that cannot be opened lists as empty instead of
  // throwing.
  for (const auto& entry : std::filesystem::directory_iterator(inbound, error)) {
    std::error_code kind_error;
    // A link to a file counts too: it is opened without following it, and so rejected.
    const bool is_file = entry.is_regular_file(kind_error) || entry.is_symlink(kind_error);
    if (is_file && is_packet_name(entry.path().filename().string())) {
      files.push_back(entry.path());
    }
  }
  // Directory order is unspecified; sorting makes runs take the same files in the same order.
  std::sort(files.begin(), files.end());
  return files;
}

bool move_to_bad(const std::filesystem::path& file, const std::filesystem::path& inbound) {
  const std::filesystem::path bad = inbound / "bad";
  if (!make_directory(bad)) {
    return false;
  }
  const std::string name = short_name(file.filename().string());
  std::filesystem::path target = bad / name;
  std::error_code error;
  // symlink_status looks at the link itself, so a dangling link still counts as a taken name. With
  // x.tlg and x.tlg.1 there, the target becomes x.tlg.2.
  for (int k = 1;
       std::filesystem::exists(std::filesystem::symlink_status(target, error)) && k < 1000; ++k) {
    target = bad / (name + "." + std::to_string(k));
  }
  return rename_path(file, target);
}

std::string packet_file_name(const FtnAddress& from, const FtnAddress& to, std::uint64_t sequence) {
  // The marks between the fields keep different triples from running together into one key.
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
