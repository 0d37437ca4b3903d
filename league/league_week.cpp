// ISO weeks from UTC seconds, with the civil-calendar day counts done in integers (Howard Hinnant's
// days_from_civil), so no time zone or C library calendar is involved.
#include "league_week.h"

#include <charconv>
#include <cstdio>

namespace league {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = floor_div(y, 400);
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct CivilDate {
  int year;
  unsigned month;
  unsigned day;
};

CivilDate civil_from_days(std::int64_t days) {
  const std::int64_t z = days + 719468;
  const std::int64_t era = floor_div(z, 146097);
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned month = mp < 10 ? mp + 3 : mp - 9;
  const auto year = static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
  return {static_cast<int>(year), month, doy - (153 * mp + 2) / 5 + 1};
}

int year_of_day(std::int64_t days) {
  return civil_from_days(days).year;
}

// Running week number of a day: weeks start on Monday, and 1970-01-01 was a Thursday.
std::int64_t week_of_day(std::int64_t days) {
  return floor_div(days + 3, 7);
}

// The running week that holds 4 January of an ISO year, which is always its week 1.
std::int64_t first_week_of(int year) {
  return week_of_day(days_from_civil(year, 1, 4));
}

}  // namespace

LeagueWeek week_from_index(std::int64_t index) {
  // The Thursday of a week (its Monday is day index * 7 - 3) decides the ISO year it belongs to.
  const std::int64_t thursday = index * 7;
  const int year = year_of_day(thursday);
  return {year, static_cast<int>(index - first_week_of(year) + 1)};
}

LeagueWeek league_week_of(std::int64_t calendar_s) {
  return week_from_index(week_of_day(floor_div(calendar_s, kSecondsPerDay)));
}

std::int64_t week_index(const LeagueWeek& week) {
  return first_week_of(week.year) + week.week - 1;
}

std::int64_t week_start_s(const LeagueWeek& week) {
  return (week_index(week) * 7 - 3) * kSecondsPerDay;
}

bool is_valid_week(int year, int week) {
  if (year < 1970 || year > 9999 || week < 1) {
    return false;
  }
  return week <= first_week_of(year + 1) - first_week_of(year);
}

std::string format_week(const LeagueWeek& week) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-W%02d", week.year, week.week);
  return text;
}

std::optional<LeagueWeek> parse_week(std::string_view text) {
  if (text.size() != 8 || text[4] != '-' || text[5] != 'W') {
    return std::nullopt;
  }
  LeagueWeek week;
  const auto y = std::from_chars(text.data(), text.data() + 4, week.year);
  const auto w = std::from_chars(text.data() + 6, text.data() + 8, week.week);
  if (y.ptr != text.data() + 4 || w.ptr != text.data() + 8 ||
      !is_valid_week(week.year, week.week)) {
    return std::nullopt;
  }
  return week;
}

std::string format_utc(std::int64_t calendar_s) {
  const std::int64_t days = floor_div(calendar_s, kSecondsPerDay);
  const std::int64_t second = calendar_s - days * kSecondsPerDay;
  const CivilDate date = civil_from_days(days);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", date.year, date.month, date.day,
                static_cast<int>(second / 3600), static_cast<int>(second / 60 % 60),
                static_cast<int>(second % 60));
  return text;
}

}  // namespace league
