// The league week is the game's own week: from Sunday 00:00 to the next Sunday 00:00 of each
// board's local time, the week at whose start the door resets every bankroll. A week is named by
// the date of its Sunday, so boards in different time zones merge the same week by its name. A week
// is also a running number (Sundays since 1970), which makes "the week before" plain arithmetic.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace league {

struct LeagueWeek {
  int year = 1970;  // the Sunday's date
  int month = 1;
  int day = 4;
  bool operator==(const LeagueWeek&) const = default;
  std::strong_ordering operator<=>(const LeagueWeek& other) const {
    if (year != other.year) {
      return year <=> other.year;
    }
    return month != other.month ? month <=> other.month : day <=> other.day;
  }
};

// The week holding a date: its Sunday is the date itself or the Sunday before.
LeagueWeek week_of_date(int year, int month, int day);
LeagueWeek local_week_of(std::int64_t calendar_s);  // the board's week at that second (local time)
std::int64_t local_week_start_s(const LeagueWeek& week);  // its Sunday 00:00, local time
std::int64_t week_index(const LeagueWeek& week);  // running number; consecutive weeks differ by 1
LeagueWeek week_from_index(std::int64_t index);
bool is_valid_week(int year, int month, int day);  // a real date of a Sunday, 1970 to 9999
std::string format_week(const LeagueWeek& week);   // "2024-01-07"
std::optional<LeagueWeek> parse_week(std::string_view text);
std::string format_utc(std::int64_t calendar_s);  // "2024-01-10 12:00:00", UTC
// A clock difference for the log: "4 h 12 min", "3 min", "0 min".
std::string format_difference(std::int64_t seconds);

}  // namespace league
