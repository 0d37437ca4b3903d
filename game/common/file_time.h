// Calendar times in the data files are 32-bit fields. They are read as unsigned, which keeps every
// existing file valid and lasts until 2106; these two conversions are the only place that decides
// it.
#pragma once

#include <cstdint>

namespace game {

// The calendar time (seconds since 1970) that a stored 32-bit time stands for.
constexpr std::int64_t calendar_from_file(std::int32_t stored) {
  return static_cast<std::int64_t>(static_cast<std::uint32_t>(stored));
}

// The 32-bit field that stores a calendar time (the low 32 bits, read back as unsigned).
constexpr std::int32_t file_from_calendar(std::int64_t calendar_s) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(calendar_s));
}

}  // namespace game
