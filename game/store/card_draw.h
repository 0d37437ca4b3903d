// Drawing one race of a race card.
#pragma once

#include <cstdint>
#include <vector>

#include "store/records.h"

namespace game {

// Draws the race's horses and jockeys from horse_count records; a horse already taken is passed
// over for the next higher one, wrapping, and is then taken. Ends the lineup with -1 when fewer
// than 12 run.
void draw_race(Lineup& race, std::vector<bool>& horse_taken, std::uint16_t horse_count);

}  // namespace game
