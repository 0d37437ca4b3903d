// The clock-running pass and the two general input loops built on it. Every wait of the betting
// phase goes through clock_running_pass, so the crowd bets and the post-time clock moves on every
// screen, and every loop gives up as soon as post time arrives.
#include "screen/clock_input.h"

#include <cstring>

#include "common/timing.h"
#include "crowd/crowd.h"
#include "door.h"
#include "screen/race_screen.h"
#include "store/state.h"

namespace game {

void clock_running_tick(char show_odds) {
  slice(ClockSpeed);
  // The crowd goes first: right after set-up it must see the clock still at 240.
  if (UpdateSpectatorBets(show_odds)) {
    UpdateOddsDisplay();
  }
  UpdatePostTime();
}

char clock_running_pass(char show_odds) {
  clock_running_tick(show_odds);
  return od_get_key(FALSE);
}

void ViewPause() {
  while (od_get_key(FALSE) == 0) {
    if (DayDat.ToPostTime <= 0) {
      return;
    }
    clock_running_tick(1);
  }
}

void GetNumbersAndUpdate(char* buffer, std::uint8_t row, std::uint8_t column, std::uint8_t attrib,
                         std::uint8_t max_length, const char* valid_chars) {
  std::uint8_t position = 0;
  od_set_attrib(attrib);
  od_set_cursor(row, column);
  od_putch('_');
  bool entered = false;
  while (!entered && DayDat.ToPostTime > 0) {
    const char key = clock_running_pass(1);
    if (key != 0 && std::strchr(valid_chars, key) != nullptr && position < max_length) {
      buffer[position] = key;
      od_set_attrib(attrib);
      od_set_cursor(row, column + position);
      od_putch(key);
      od_putch('_');
      ++position;
      buffer[position] = '\0';
    } else if (key == 8 && position > 0) {
      --position;
      buffer[position] = '\0';
      od_set_attrib(attrib);
      od_set_cursor(row, column + position);
      od_putch('_');
      od_putch(' ');
    } else if (key == 13) {
      entered = true;
    }
  }
}

}  // namespace game
