// Whole-file reads under the exclusive hold of shared_file.
#include "store/file_bytes.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "store/shared_file.h"

namespace game {

ReadStatus read_whole_file(const std::string& path, std::string& bytes, std::size_t max_bytes) {
  bytes.clear();
  HeldFile file = HeldFile::open(path.c_str(), "rb");
  if (!file) {
    // A file that exists, or whose existence can't be told, counts as Unreadable, so Missing is
    // reported only when its absence is certain.
    std::error_code error;
    return std::filesystem::exists(path, error) || error ? ReadStatus::Unreadable
                                                         : ReadStatus::Missing;
  }
  const long size = file.size();
  if (size < 0) {
    return ReadStatus::Unreadable;
  }
  // Callers pass one byte over the expected size to notice a longer file: a day file of 9100 bytes
  // comes back as 9083.
  bytes.resize(std::min(static_cast<std::size_t>(size), max_bytes));
  return bytes.empty() || file.read_at(0, bytes.data(), bytes.size()) ? ReadStatus::Read
                                                                      : ReadStatus::Unreadable;
}

}  // namespace game
