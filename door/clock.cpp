// System clock, virtual clock and the local-time functions of door.h (localtime_r, mktime and
// strftime under the process's TZ).
#include "clock.h"

#include <time.h>

#include <cstring>

#include "door.h"

namespace door {
namespace {

SystemClock system_clock;
// Not owned: nothing here deletes it, so whoever installs a clock must keep it alive until another
// one, or nullptr, replaces it.
Clock* installed_clock = nullptr;

LocalTime from_tm(const struct tm& t) {
  LocalTime local;
  local.year = t.tm_year + 1900;
  local.month = t.tm_mon + 1;
  local.day = t.tm_mday;
  local.hour = t.tm_hour;
  local.minute = t.tm_min;
  local.second = t.tm_sec;
  local.weekday = t.tm_wday;
  local.yearday = t.tm_yday;
  return local;
}

// False when localtime_r cannot express the time, for instance a year too large for its int field;
// to_local then returns a default LocalTime and format_local an empty string.
bool to_tm(std::int64_t calendar_s, struct tm& out) {
  const auto t = static_cast<time_t>(calendar_s);
  return localtime_r(&t, &out) != nullptr;
}

}  // namespace

std::int64_t SystemClock::calendar_now_s() const {
  return static_cast<std::int64_t>(::time(nullptr));
}

std::int64_t SystemClock::monotonic_now_ms() const {
  struct timespec ts {};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// With -1 ms this gives -(1000 / 1000) = -1 and with -1001 ms -(2000 / 1000) = -2, where plain
// division would give 0 and -1.
std::int64_t VirtualClock::calendar_now_s() const {
  // Floor division, so that times before 1970 still step once per second.
  return calendar_ms_ >= 0 ? calendar_ms_ / 1000 : -((-calendar_ms_ + 999) / 1000);
}

void VirtualClock::advance_ms(std::int64_t ms) {
  if (ms <= 0) {
    return;
  }
  if (has_real_sleeps_) {
    // nanosleep wants the nanoseconds below one second, so 1500 ms becomes 1 s and 500000000 ns.
    const timespec wait{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    nanosleep(&wait, nullptr);
  }
  monotonic_ms_ += ms;
  calendar_ms_ += ms;
}

Clock& active_clock() {
  return installed_clock != nullptr ? *installed_clock : system_clock;
}
void set_active_clock(Clock* clock) {
  installed_clock = clock;
}

std::int64_t calendar_now_s() {
  return active_clock().calendar_now_s();
}
std::int64_t monotonic_now_ms() {
  return active_clock().monotonic_now_ms();
}

LocalTime to_local(std::int64_t calendar_s) {
  struct tm t {};
  if (!to_tm(calendar_s, t)) {
    return {};
  }
  return from_tm(t);
}

// The weekday and yearday of local are not read. mktime also normalises fields out of range, so 32
// January becomes 1 February.
std::int64_t from_local(const LocalTime& local) {
  struct tm t {};
  t.tm_year = local.year - 1900;
  t.tm_mon = local.month - 1;
  t.tm_mday = local.day;
  t.tm_hour = local.hour;
  t.tm_min = local.minute;
  t.tm_sec = local.second;
  // -1 lets mktime work out whether daylight saving time applies; 0 would take every time as
  // standard time.
  t.tm_isdst = -1;
  const time_t result = mktime(&t);
  return static_cast<std::int64_t>(result);
}

std::size_t format_local(char* out, std::size_t size, const char* format, std::int64_t calendar_s) {
  if (out == nullptr || size == 0) {
    return 0;
  }
  // Terminated before anything can fail, so the caller can print out after a return of 0.
  out[0] = 0;
  struct tm t {};
  if (format == nullptr || !to_tm(calendar_s, t)) {
    return 0;
  }
  const std::size_t n = strftime(out, size, format, &t);
  // When the text does not fit, strftime returns 0 and leaves the buffer's contents unspecified,
  // so the empty string is put back.
  if (n == 0) {
    out[0] = 0;
  }
  return n;
}

}  // namespace door
