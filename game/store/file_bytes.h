// A data file read whole, under the same exclusive hold as every other access, for the checks that
// judge a file by all of its bytes. Writing goes through replace_whole_file (shared_file.h).
#pragma once

#include <cstddef>
#include <string>

namespace game {

enum class ReadStatus : unsigned char { Read, Missing, Unreadable };

// Reads at most max_bytes of path into bytes. Missing when there is no such file; Unreadable when
// it is there but could not be opened (held by another node past the wait) or read.
ReadStatus read_whole_file(const std::string& path, std::string& bytes, std::size_t max_bytes);

}  // namespace game
