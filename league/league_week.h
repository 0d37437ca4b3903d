// The league week: the ISO 8601 week of the UTC calendar, so that every board agrees on it whatever
// its time zone. A week is also a running number (weeks since the Monday of 1969-12-29), which
// makes "the week before" and "two weeks ahead" plain arithmetic.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace league {

struct LeagueWeek {
  int year = 1970;  // ISO week-numbering year
  int week = 1;     // 1..52 or 53
  bool operator==(const LeagueWeek&) const = default;
  std::strong_ordering operator<=>(const LeagueWeek& other) const {
    return year != other.year ? year <=> other.year : week <=> other.week;
  }
};

LeagueWeek league_week_of(std::int64_t calendar_s);  // the week holding that UTC second
std::int64_t week_index(const LeagueWeek& week);  // running number; consecutive weeks differ by 1
LeagueWeek week_from_index(std::int64_t index);
std::int64_t week_start_s(const LeagueWeek& week);  // Monday 00:00:00 UTC
bool is_valid_week(int year, int week);             // the year has that week (1..52, or 53)
std::string format_week(const LeagueWeek& week);    // "2024-W02"
std::optional<LeagueWeek> parse_week(std::string_view text);
std::string format_utc(std::int64_t calendar_s);  // "2024-01-10 12:00:00", UTC

}  // namespace league
