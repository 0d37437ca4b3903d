// Days and weeks of the local calendar, through the door's local-time conversion.
#include "common/calendar.h"

#include "door.h"

namespace game {

std::int64_t start_of_local_day(std::int64_t calendar_s, int days_back) {
  door::LocalTime local = door::to_local(calendar_s);
  local.day -= days_back;
  local.hour = 0;
  local.minute = 0;
  local.second = 0;
  return door::from_local(local);
}

std::int64_t week_start_s(std::int64_t calendar_s) {
  return start_of_local_day(calendar_s, door::to_local(calendar_s).weekday);
}

}  // namespace game
