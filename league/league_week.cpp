// Sunday dates from days since 1970, with the civil-calendar day counts done in integers (Howard
// Hinnant's days_from_civil). Only the local date of a second comes from the door's clock, so the
// league's week is exactly the one the door's weekly reset sees.
#include "league_week.h"

#include <charconv>
#include <cstdio>

#include "door.h"

namespace league {

namespace {

// Converts between dates, running week numbers and text by way of a count of days since 1970. A
// date becomes days, the days a week index, and the index the date of its Sunday. That round trip
// moves a midweek date back to its Sunday, and it also shows whether a date already is one.
// parse_week lets through only dates that pass this test, while week_index and week_of_date take
// theirs unchecked.
constexpr std::int64_t kSecondsPerDay = 86400;

// Rounds down where C++ division rounds towards zero: -1 over 7 gives -1, so days before 1970 land
// in the right week.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day last; January and February belong to the
  // year before.
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = floor_div(y, 400);
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // March is month 0 here, and the formula gives the days before each month: 0 for March, 31 for
  // April, 61 for May.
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
  // Takes the leap days out before dividing by 365. The era's last day, 146096, becomes 145999 and
  // so stays in year 399.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned month = mp < 10 ? mp + 3 : mp - 9;
  const auto year = static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
  return {static_cast<int>(year), month, doy - (153 * mp + 2) / 5 + 1};
}

// 1970-01-01 was a Thursday, so day + 4 counts from the Sunday before it.
std::int64_t index_of_day(std::int64_t days) {
  // Day 3, Sunday 1970-01-04, gives index 1; index 0 began on 1969-12-28.
  return floor_div(days + 4, 7);
}

}  // namespace

LeagueWeek week_from_index(std::int64_t index) {
  const CivilDate sunday = civil_from_days(index * 7 - 4);
  return {sunday.year, static_cast<int>(sunday.month), static_cast<int>(sunday.day)};
}

std::int64_t week_index(const LeagueWeek& week) {
  return index_of_day(days_from_civil(week.year, static_cast<unsigned>(week.month),
                                      static_cast<unsigned>(week.day)));
}

LeagueWeek week_of_date(int year, int month, int day) {
  return week_from_index(index_of_day(
      days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day))));
}

LeagueWeek local_week_of(std::int64_t calendar_s) {
  const door::LocalTime local = door::to_local(calendar_s);
  return week_of_date(local.year, local.month, local.day);
}

std::int64_t local_week_start_s(const LeagueWeek& week) {
  door::LocalTime sunday;
  sunday.year = week.year;
  sunday.month = week.month;
  sunday.day = week.day;
  return door::from_local(sunday);
}

bool is_valid_week(int year, int month, int day) {
  if (year < 1969 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) {
    return false;
  }
  const LeagueWeek week{year, month, day};
  // Wednesday 2024-01-10 comes back as 2024-01-07 and is refused. A date that does not exist, such
  // as February 30, cannot come back unchanged either.
  return week_from_index(week_index(week)) == week;
}

std::string format_week(const LeagueWeek& week) {
  char text[24];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", week.year, week.month, week.day);
  return text;
}

std::optional<LeagueWeek> parse_week(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
    return std::nullopt;
  }
  LeagueWeek week;
  const char* p = text.data();
  const auto y = std::from_chars(p, p + 4, week.year);
  const auto m = std::from_chars(p + 5, p + 7, week.month);
  const auto d = std::from_chars(p + 8, p + 10, week.day);
  // from_chars stops at the first character it cannot use, so each field must end exactly where
  // expected; a minus sign it accepts is caught by the range check.
  if (y.ptr != p + 4 || m.ptr != p + 7 || d.ptr != p + 10 ||
      !is_valid_week(week.year, week.month, week.day)) {
    return std::nullopt;
  }
  return week;
}

std::string format_utc(std::int64_t calendar_s) {
  // Rounding down keeps the second within 0 to 86399: -1 becomes 1969-12-31 23:59:59.
  const std::int64_t days = floor_div(calendar_s, kSecondsPerDay);
  const std::int64_t second = calendar_s - days * kSecondsPerDay;
  const CivilDate date = civil_from_days(days);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", date.year, date.month, date.day,
                static_cast<int>(second / 3600), static_cast<int>(second / 60 % 60),
                static_cast<int>(second % 60));
  return text;
}

std::string format_difference(std::int64_t seconds) {
  // The sign is dropped and part minutes are cut off: -15150 seconds gives 252 minutes, "4 h 12
  // min".
  const std::int64_t minutes = (seconds < 0 ? -seconds : seconds) / 60;
  const std::string rest = std::to_string(minutes % 60) + " min";
  return minutes >= 60 ? std::to_string(minutes / 60) + " h " + rest : rest;
}

}  // namespace league
