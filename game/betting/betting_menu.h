// The betting menu, the line in front of the window and the window itself.
#pragma once

#include <cstdint>

namespace game {

void BettingFunctions();     // the betting menu until the player leaves it or post time comes
void BettingWindow();        // one visit to the window: the line, then any number of bets
std::uint32_t WaitInLine();  // 2 at the window (or post time), 0 when the player left the line

}  // namespace game
