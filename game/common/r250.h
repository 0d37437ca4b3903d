// The program's one random generator: R250 on 16-bit words, seeded from a linear congruential
// filler.
#pragma once

#include <cstdint>

namespace game {

void r250_init(int seed);         // fills the table; once per run
std::uint16_t r250();             // the next word, 0..65535
unsigned r250n(std::uint16_t n);  // uniformly 0..n-1, for 1 <= n <= 65535

}  // namespace game
