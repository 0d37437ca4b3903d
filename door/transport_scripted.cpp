// The scripted caller's timeline.
#include "transport_scripted.h"

#include <algorithm>
#include <cstring>

namespace door {

void ScriptedTransport::add_input(std::int64_t at_ms, std::string_view bytes) {
  if (bytes.empty()) {
    return;
  }
  Event event{std::max(at_ms, clock_.monotonic_now_ms()), std::string(bytes)};
  // Raising a past time to now and inserting after equal times keeps arrival order. It also keeps
  // a new event behind a partly read front event, whose offset front_taken_ would otherwise apply
  // to the wrong bytes.
  const auto pos = std::upper_bound(events_.begin(), events_.end(), event.at_ms,
                                    [](std::int64_t t, const Event& e) { return t < e.at_ms; });
  events_.insert(pos, std::move(event));
}

bool ScriptedTransport::is_readable() const {
  return !events_.empty() && events_.front().at_ms <= clock_.monotonic_now_ms();
}

bool ScriptedTransport::has_carrier() const {
  return clock_.monotonic_now_ms() < hang_up_ms_;
}

bool ScriptedTransport::wait_input(std::int64_t timeout_ms) {
  const std::int64_t now = clock_.monotonic_now_ms();
  if (is_readable() || !has_carrier()) {
    return true;
  }
  std::int64_t until = timeout_ms < 0 ? std::numeric_limits<std::int64_t>::max() : now + timeout_ms;
  if (!events_.empty()) {
    until = std::min(until, events_.front().at_ms);
  }
  until = std::min(until, hang_up_ms_);
  const std::int64_t idle_end = last_delivery_ms_ + idle_limit_ms_;
  // With the last delivery at 1000 and a limit of 5000, idle_end is 6000. A wait of 3000 begun at
  // 4000 would reach 7000, so the clock moves only 2000 and the line drops there. A scripted event
  // or an earlier hang-up takes the normal path below.
  if (events_.empty() && until >= idle_end) {
    clock_.advance_ms(idle_end - now);
    has_hit_idle_limit_ = true;
    hang_up_ms_ = std::min(hang_up_ms_, clock_.monotonic_now_ms());
    return true;
  }
  clock_.advance_ms(until - now);
  // False means the timeout passed with the line still up and nothing to read; a dropped line ends
  // the wait with true.
  return is_readable() || !has_carrier();
}

std::size_t ScriptedTransport::read_some(std::uint8_t* buffer, std::size_t size) {
  std::size_t n = 0;
  // One read can join several events that are due, and stops at the first one still in the future.
  while (n < size && is_readable()) {
    // The front event is read from front_taken_ on, so that a large event costs no more per byte
    // than a small one.
    const Event& event = events_.front();
    const std::size_t take = std::min(size - n, event.bytes.size() - front_taken_);
    std::copy_n(event.bytes.data() + front_taken_, take, buffer + n);
    n += take;
    front_taken_ += take;
    if (front_taken_ == event.bytes.size()) {
      events_.erase(events_.begin());
      front_taken_ = 0;
    }
  }
  if (n > 0) {
    last_delivery_ms_ = clock_.monotonic_now_ms();
  }
  return n;
}

bool ScriptedTransport::write_all(std::string_view bytes) {
  if (!has_carrier()) {
    return false;
  }
  wire_.append(bytes);
  return true;
}

}  // namespace door
