// Input loops that keep the post-time clock and the crowd running while the player types or reads.
#pragma once

#include <cstdint>

namespace game {

// One tick of the running clock: a slice at the clock speed, the crowd's bets due (show_odds 1 also
// redraws the odds column), then the clock itself. Reads no key.
void clock_running_tick(char show_odds);
// One pass of every clock-running loop: the tick, then the waiting key or 0.
char clock_running_pass(char show_odds);
void ViewPause();  // waits for a key while the clock runs; returns at post time
// A one-line field at (row, column) accepting up to max_length characters of valid_chars; ends on
// Enter or at post time. The buffer keeps what was typed.
void GetNumbersAndUpdate(char* buffer, std::uint8_t row, std::uint8_t column, std::uint8_t attrib,
                         std::uint8_t max_length, const char* valid_chars);

}  // namespace game
