// Sleeping in slices through the door kit, which services the caller's line meanwhile, and the
// plain timed wait of the fixed screens, measured on the whole-second calendar clock.
#include "common/timing.h"

#include "door.h"

namespace game {

void slice(int factor) {
  od_sleep(factor * 10 + 128);
}

void tinyslice(int factor) {
  od_sleep(factor);
}

void TimedWait(double wait_length, char KeyPressEnds) {
  const std::int64_t start_s = door::calendar_now_s();
  std::int64_t now_s = start_s;
  while (static_cast<double>(now_s - start_s) < wait_length) {
    now_s = door::calendar_now_s();
    if (KeyPressEnds == 1 && od_get_key(FALSE) != 0) {
      return;
    }
    slice(20);
  }
}

}  // namespace game
