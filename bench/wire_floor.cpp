// The floor: costs of the motions, colour changes and glyphs as byte counts, and a depth-first
// search over the orders of a flush's stretches of changed cells.
#include "wire_floor.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>

namespace wire_floor {
namespace {

using door::Cell;
using door::kScreenCols;
using door::kScreenRows;

bool is_blank(std::uint8_t ch) {
  return ch == ' ' || ch == 0 || ch == 0xFF;
}

bool looks_same(const Cell& a, const Cell& b) {
  if (is_blank(a.ch) && is_blank(b.ch)) {
    return door::background_of(a.attr) == door::background_of(b.attr);
  }
  return a == b;
}

int digits(int n) {
  return n < 10 ? 1 : (n < 100 ? 2 : 3);
}

// ESC [ n X, the count left out when it is 1.
int csi_n(int n) {
  return n == 1 ? 3 : 3 + digits(n);
}

int cup(int row, int col) {
  if (row == 0 && col == 0) {
    return 3;
  }
  return 3 + digits(row + 1) + (col == 0 ? 0 : 1 + digits(col + 1));
}

int horizontal(int from, int to) {
  if (from == to) {
    return 0;
  }
  int best = csi_n(std::abs(to - from));
  if (to == 0) {
    best = std::min(best, 1);  // CR
  }
  if (to < from) {
    best = std::min(best, from - to);  // a BS each
  }
  return best;
}

// A cursor past the last column is unknown (terminals differ on the wrap): only CUP reaches.
struct State {
  int row;
  int col;
  std::uint8_t attr;
};

int motion(const State& s, int row, int col) {
  if (s.col >= kScreenCols) {
    return cup(row, col);
  }
  if (s.row == row && s.col == col) {
    return 0;
  }
  int best = cup(row, col);
  const int dy = row - s.row;
  if (dy == 0) {
    return std::min(best, horizontal(s.col, col));
  }
  const int vertical = csi_n(std::abs(dy));
  best = std::min(best, vertical + horizontal(s.col, col));
  best = std::min(best, 1 + vertical + horizontal(0, col));
  if (dy > 0) {
    best = std::min(best, 2 * dy + horizontal(0, col));  // CR LF each
  }
  return best;
}

// ESC [ params m with the parameters ';'-separated; a bit that turns off needs a reset (0) first.
int sgr(std::uint8_t from, std::uint8_t to) {
  using door::background_of;
  using door::foreground_of;
  using door::is_blink;
  using door::is_bright;
  if (from == to) {
    return 0;
  }
  int chars = 0, params = 0;
  const auto add = [&](int length) {
    chars += length;
    ++params;
  };
  if ((is_bright(from) && !is_bright(to)) || (is_blink(from) && !is_blink(to))) {
    add(1);
    if (is_bright(to)) {
      add(1);
    }
    if (is_blink(to)) {
      add(1);
    }
    if (foreground_of(to) != 7) {
      add(2);
    }
    if (background_of(to) != 0) {
      add(2);
    }
  } else {
    if (is_bright(to) && !is_bright(from)) {
      add(1);
    }
    if (is_blink(to) && !is_blink(from)) {
      add(1);
    }
    if (foreground_of(to) != foreground_of(from)) {
      add(2);
    }
    if (background_of(to) != background_of(from)) {
      add(2);
    }
  }
  return 3 + chars + params - 1;
}

// One cell in the cheapest colour: a blank needs only its background.
int cell_bytes(State& s, const Cell& cell) {
  std::uint8_t to = cell.attr;
  if (is_blank(cell.ch)) {
    if (door::background_of(s.attr) == door::background_of(cell.attr)) {
      ++s.col;
      return 1;
    }
    to = static_cast<std::uint8_t>((s.attr & 0x8F) | (cell.attr & 0x70));
  }
  const int bytes = sgr(s.attr, to) + 1;
  s.attr = to;
  ++s.col;
  return bytes;
}

struct Run {
  int row;
  int col;
  int end;
};

struct Search {
  const Grid& want;
  std::vector<Run> runs;
  std::vector<char> is_written;
  int want_row;
  int want_col;
  bool returns_to_cursor;
  std::size_t best = std::numeric_limits<std::size_t>::max();
  State best_end{};
};

// Rewriting the cells from the cursor to col when they are shown already and need no colour
// change; -1 otherwise.
int bridge(const Search& f, const State& s, int row, int col) {
  if (s.col >= kScreenCols || s.row != row || s.col >= col) {
    return -1;
  }
  for (std::size_t i = 0; i < f.runs.size(); ++i) {
    const Run& r = f.runs[i];
    if (r.row == row && f.is_written[i] == 0 && r.col < col && r.end > s.col) {
      return -1;
    }
  }
  for (int c = s.col; c < col; ++c) {
    const Cell& cell = f.want[static_cast<std::size_t>(row * kScreenCols + c)];
    const bool same = is_blank(cell.ch)
                          ? door::background_of(cell.attr) == door::background_of(s.attr)
                          : cell.attr == s.attr;
    if (!same) {
      return -1;
    }
  }
  return col - s.col;
}

std::size_t write_run(const Search& f, State& s, const Run& r) {
  const int move = motion(s, r.row, r.col);
  const int rewrite = bridge(f, s, r.row, r.col);
  std::size_t bytes = 0;
  if (rewrite >= 0 && rewrite <= move) {
    bytes += static_cast<std::size_t>(rewrite);
    s.col = r.col;
  } else {
    bytes += static_cast<std::size_t>(move);
    s.row = r.row;
    s.col = r.col;
  }
  for (int c = r.col; c < r.end; ++c) {
    bytes += static_cast<std::size_t>(
        cell_bytes(s, f.want[static_cast<std::size_t>(r.row * kScreenCols + c)]));
  }
  return bytes;
}

void search(Search& f, const State& s, std::size_t done, std::size_t cost) {
  if (done == f.runs.size()) {
    // Without the return, a cursor left past the last column is taken as unknown by the next
    // flush, which then needs CUP.
    const bool returns = f.returns_to_cursor || f.runs.empty();
    const std::size_t total =
        cost + (returns ? static_cast<std::size_t>(motion(s, f.want_row, f.want_col)) : 0);
    if (total < f.best) {
      f.best = total;
      f.best_end = returns ? State{f.want_row, f.want_col, s.attr} : s;
    }
    return;
  }
  for (std::size_t i = 0; i < f.runs.size(); ++i) {
    if (f.is_written[i] != 0) {
      continue;
    }
    State next = s;
    const std::size_t next_cost = cost + write_run(f, next, f.runs[i]);
    if (next_cost >= f.best) {
      continue;
    }
    f.is_written[i] = 1;
    search(f, next, done + 1, next_cost);
    f.is_written[i] = 0;
  }
}

// For many stretches: every cell's byte, each stretch entered the cheapest way from the cursor
// or from the end of any other stretch, no colour change at all.
std::size_t lower_bound(const Search& f, const State& start) {
  std::size_t bytes = 0;
  int to_cursor = f.returns_to_cursor ? motion(start, f.want_row, f.want_col) : 0;
  for (const Run& r : f.runs) {
    bytes += static_cast<std::size_t>(r.end - r.col);
    int entry = motion(start, r.row, r.col);
    for (const Run& p : f.runs) {
      if (&p != &r) {
        const State at{p.row, p.end, 0};
        const int gap = p.row == r.row && p.end <= r.col ? r.col - p.end : entry;
        entry = std::min({entry, motion(at, r.row, r.col), gap});
      }
    }
    bytes += static_cast<std::size_t>(entry);
    if (f.returns_to_cursor) {
      to_cursor = std::min(to_cursor, motion(State{r.row, r.end, 0}, f.want_row, f.want_col));
    }
  }
  return bytes + static_cast<std::size_t>(to_cursor);
}

}  // namespace

std::size_t flush_floor(const Grid& shown, const Grid& want, int want_row, int want_col,
                        bool returns_to_cursor, Terminal& t) {
  Search f{want, {}, {}, want_row, want_col, returns_to_cursor};
  for (int row = 0; row < kScreenRows; ++row) {
    for (int col = 0; col < kScreenCols; ++col) {
      const auto index = static_cast<std::size_t>(row * kScreenCols + col);
      if ((row == kScreenRows - 1 && col == kScreenCols - 1) ||
          looks_same(shown[index], want[index])) {
        continue;
      }
      if (!f.runs.empty() && f.runs.back().row == row && f.runs.back().end == col) {
        ++f.runs.back().end;
      } else {
        f.runs.push_back({row, col, col + 1});
      }
    }
  }
  f.is_written.assign(f.runs.size(), 0);
  const State start{t.row, t.col, t.attr};
  if (f.runs.size() > kExactRuns) {
    t = returns_to_cursor ? Terminal{want_row, want_col, t.attr}
                          : Terminal{f.runs.back().row, f.runs.back().end, t.attr};
    return lower_bound(f, start);
  }
  search(f, start, 0, 0);
  t = {f.best_end.row, f.best_end.col, f.best_end.attr};
  return f.best;
}

}  // namespace wire_floor
