// The floor of one flush's bytes, worked out apart from the renderer so that the renderer can be
// measured against it: the changed cells, written in the cheapest order, each stretch reached by
// the cheapest motion an ANSI-BBS terminal knows (CUP, CUU/CUD/CUF/CUB, CR, BS, CR LF, or writing
// unchanged cells again) and with the cheapest colour changes; with or without the move back to
// the program's cursor at the end (without it, the next flush starts where the last stretch
// ended). Exact for flushes of up to kExactRuns stretches (every order is tried); a lower bound
// beyond.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "door/screen.h"

namespace wire_floor {

inline constexpr std::size_t kExactRuns = 8;

using Grid = std::array<door::Cell, door::kScreenCols * door::kScreenRows>;

// The terminal's cursor and colour, as a flush leaves them; a column of 80 is past the last one,
// where the cursor's place is not known.
struct Terminal {
  int row = 0;
  int col = 0;
  std::uint8_t attr = door::kDefaultAttr;
};

// The fewest bytes that take a CP437 terminal showing shown, with its cursor and colour at t, to
// want, and its cursor to (want_row, want_col) when returns_to_cursor. t becomes the state the
// cheapest way leaves.
std::size_t flush_floor(const Grid& shown, const Grid& want, int want_row, int want_col,
                        bool returns_to_cursor, Terminal& t);

}  // namespace wire_floor
