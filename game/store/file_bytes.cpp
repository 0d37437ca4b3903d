// Whole-file reads under the exclusive hold of shared_file.
#include "store/file_bytes.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "store/shared_file.h"

namespace game {

ReadStatus read_whole_file(const std::string& path, std::string& bytes, std::size_t max_bytes) {
  bytes.clear();
  int handle = -1;
  std::FILE* file = ExclusiveFileOpen(path.c_str(), "rb", &handle);
  if (file == nullptr) {
    std::error_code error;
    return std::filesystem::exists(path, error) || error ? ReadStatus::Unreadable
                                                         : ReadStatus::Missing;
  }
  char buffer[8192];
  bool failed = false;
  while (bytes.size() < max_bytes) {
    const std::size_t want = std::min(sizeof buffer, max_bytes - bytes.size());
    const std::size_t got = std::fread(buffer, 1, want, file);
    bytes.append(buffer, got);
    if (got < want) {
      failed = std::ferror(file) != 0;
      break;
    }
  }
  ExclusiveFileClose(file, handle);
  return failed ? ReadStatus::Unreadable : ReadStatus::Read;
}

}  // namespace game
