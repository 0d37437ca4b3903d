// The help viewer: a topic of online.hlp in a window, paged, with the clock running when in play.
#pragma once

#include <cstdint>

namespace game {

// in_play_loop: 0 the clock stands; 1 clock and odds board run; other non-zero: clock runs, board
// not drawn.
void Help(const char* help_header, std::uint8_t in_play_loop, std::int16_t left, std::int16_t top,
          std::int16_t right, std::int16_t bottom);

}  // namespace game
