// The race screen of the betting phase and the post-time clock shown on it, redrawn by every screen
// of that phase while the clock runs.
#pragma once

#include <cstdint>

namespace game {

inline constexpr std::int32_t kPostTimeStart =
    240;  // ToPostTime at a race's set-up, in clock seconds

void DisplayPlayMenu();     // draws the race screen and lists the lineup; sets HorsesThisRace
void UpdatePostTime();      // advances the clock by elapsed real seconds times ClockSpeed, shows it
void UpdateOddsDisplay();   // rewrites the odds column from the win pool
void UpdateMoneyDisplay();  // rewrites cash, debt and net worth; updates the high scores
void show_money_line();     // rewrites cash, debt and net worth only (a change recorded the scores)
void ChangeClockSpeed(char change);  // 1 doubles (up to 64), 0 halves (down to 1)
// Lists a race's horses (and jockeys when there is room) and loads them into Horse; returns their
// number.
std::uint8_t DisplayLineup(std::uint8_t race, std::uint8_t row, std::uint8_t column,
                           std::uint8_t jockey_column);

// The odds board's 4-character text (plus NUL) for a horse holding win dollars of a win pool of
// total_win dollars, e.g. " 7/1", " 8/5", "99/1".
void odds_text(std::uint32_t total_win, std::uint32_t win, char* text);
// Forgets when the clock was last updated, as at program start: the next update counts one second.
void restart_post_time_clock();

}  // namespace game
