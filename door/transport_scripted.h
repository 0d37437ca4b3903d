// A scripted caller for tests: bytes become readable at given virtual times, everything written is
// kept as the wire, and the line can drop at a given time. Waiting advances the virtual clock to
// the next scripted event (or by the whole timeout) instead of sleeping.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "clock.h"
#include "transport.h"

namespace door {

class ScriptedTransport final : public Transport {
 public:
  explicit ScriptedTransport(VirtualClock& clock) : clock_(clock) {}

  void add_input(std::int64_t at_ms, std::string_view bytes);  // readable from at_ms on
  void hang_up_at(std::int64_t at_ms) { hang_up_ms_ = at_ms; }
  void hang_up_now() { hang_up_ms_ = clock_.monotonic_now_ms(); }
  bool has_pending_input() const { return !events_.empty(); }
  std::int64_t last_delivery_ms() const { return last_delivery_ms_; }
  // A wait with no input scripted that would pass limit_ms after the last delivery (or the last
  // note_activity) drops the line instead, so that a stuck test ends rather than hangs.
  void set_idle_limit_ms(std::int64_t limit_ms) { idle_limit_ms_ = limit_ms; }
  void note_activity() { last_delivery_ms_ = clock_.monotonic_now_ms(); }
  bool has_hit_idle_limit() const { return has_hit_idle_limit_; }
  const std::string& wire() const { return wire_; }
  void clear_wire() { wire_.clear(); }

  bool wait_input(std::int64_t timeout_ms) override;
  std::size_t read_some(std::uint8_t* buffer, std::size_t size) override;
  bool write_all(std::string_view bytes) override;
  bool has_carrier() const override;

 private:
  struct Event {
    std::int64_t at_ms;
    std::string bytes;
  };
  bool is_readable() const;

  VirtualClock& clock_;
  std::vector<Event> events_;    // ordered by time, then by arrival
  std::size_t front_taken_ = 0;  // bytes of events_.front() already read
  std::int64_t hang_up_ms_ = std::numeric_limits<std::int64_t>::max();
  std::int64_t idle_limit_ms_ = 24LL * 3600 * 1000;
  bool has_hit_idle_limit_ = false;
  std::int64_t last_delivery_ms_ = 0;
  std::string wire_;
};

}  // namespace door
