// The program's one source of time. Clock gives calendar seconds and monotonic milliseconds; the
// active clock is the system clock unless a test installs a VirtualClock, which only moves when
// told to (waiting on a scripted line advances it at once). Local-time conversion lives here too,
// so that the time zone is read in one place.
#pragma once

#include <cstdint>

namespace door {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::int64_t calendar_now_s() const = 0;    // seconds since 1970-01-01 UTC
  virtual std::int64_t monotonic_now_ms() const = 0;  // never goes backwards
};

class SystemClock final : public Clock {
 public:
  std::int64_t calendar_now_s() const override;
  std::int64_t monotonic_now_ms() const override;
};

class VirtualClock final : public Clock {
 public:
  std::int64_t calendar_now_s() const override;
  std::int64_t monotonic_now_ms() const override { return monotonic_ms_; }
  void advance_ms(std::int64_t ms);  // both clocks move on; negative is ignored
  void set_calendar_s(std::int64_t calendar_s) { calendar_ms_ = calendar_s * 1000; }
  // With real sleeps on, every advance also waits that long for real: only for tests in which
  // another process must get on with its work while this one waits (a file held by a second
  // process).
  void set_real_sleeps(bool on) { has_real_sleeps_ = on; }

 private:
  bool has_real_sleeps_ = false;
  std::int64_t monotonic_ms_ = 0;
  std::int64_t calendar_ms_ = 0;
};

Clock& active_clock();                // the installed clock, else the system clock
void set_active_clock(Clock* clock);  // nullptr goes back to the system clock

}  // namespace door
