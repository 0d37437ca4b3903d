// Calendar times in the data files are 32-bit fields (the program's own times are 64-bit seconds
// since 1970). Every stored stamp crosses between the two through this pair and nowhere else. The
// field is read as unsigned, which keeps every existing file valid and lasts until 2106; a time
// outside what the field can hold is stored at the nearer end of its range instead of wrapping.
#pragma once

#include <cstdint>

namespace game {

// The last second a stamp field holds: 2106-02-07 06:28:15 UTC.
inline constexpr std::int64_t kLastFileTimeS = 0xFFFFFFFFLL;

// The calendar time (seconds since 1970) that a stored 32-bit stamp stands for: 0 ..
// kLastFileTimeS.
constexpr std::int64_t calendar_from_file(std::int32_t stored) {
  return static_cast<std::int64_t>(static_cast<std::uint32_t>(stored));
}

// The 32-bit field that stores a calendar time. Times before 1970 are stored as 0 (1970-01-01
// 00:00:00 UTC) and times after kLastFileTimeS as kLastFileTimeS, so a stored time never jumps to
// the other end of the range.
constexpr std::int32_t file_from_calendar(std::int64_t calendar_s) {
  const std::int64_t held =
      calendar_s < 0 ? 0 : (calendar_s > kLastFileTimeS ? kLastFileTimeS : calendar_s);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(held));
}

}  // namespace game
