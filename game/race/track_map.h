// The constant track table: for every cell of the 24 x 40 map up to three preferred next cells.
#pragma once

#include "store/records.h"

namespace game {

inline constexpr int kTrackRows = 24;
inline constexpr int kTrackCols = 40;
// desired_cell[row][column][choice]; (0, 0) means no candidate.
extern const screen_cell desired_cell[kTrackRows][kTrackCols][3];

}  // namespace game
