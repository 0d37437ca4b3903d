// The local calendar's days and weeks, as the day check, the weekly reset and the high-roller list
// count them: a day begins at 00:00 local time, a week on Sunday at 00:00.
#pragma once

#include <cstdint>

namespace game {

// Calendar time of 00:00 local time, days_back days before the day holding calendar_s.
std::int64_t start_of_local_day(std::int64_t calendar_s, int days_back);
// Calendar time of the start of the week holding calendar_s: the Sunday before, 00:00 local time.
std::int64_t week_start_s(std::int64_t calendar_s);

}  // namespace game
