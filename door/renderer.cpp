// Diff-at-flush renderer. The changed cells are gathered into runs, one per stretch of a row; each
// run is reached by the shortest of the motions every ANSI-BBS terminal knows (CUP, CUU/CUD/CUF/
// CUB, CR, BS, CR LF), or, when cheaper, by writing the unchanged cells before it again. A flush of
// a few runs (a horse's move: the cell it left, the cell it entered) tries every order of them and
// keeps the cheapest, the move back to the program's cursor included; a larger one goes in row
// order. A blank looks the same in any foreground colour, so blanks compare (and are drawn) by
// background only.
#include "renderer.h"

#include <algorithm>
#include <limits>

#include "cp437.h"

namespace door {
namespace {

// Flushes with at most this many runs try every order of them (120 orders at most); a horse's
// move in a race is two or three.
constexpr std::size_t kMaxRunsToOrder = 5;

// DOS colour number to ANSI colour number.
constexpr std::array<int, 8> kDosToAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

bool is_blank(std::uint8_t ch) {
  return ch == ' ' || ch == 0 || ch == 0xFF;
}

void append_number(std::string& out, int n) {
  out += std::to_string(n);
}

std::string csi_n(int n, char final_byte) {
  std::string s = "\x1b[";
  if (n != 1) {
    append_number(s, n);
  }
  s.push_back(final_byte);
  return s;
}

std::string cup(int row, int col) {
  std::string s = "\x1b[";
  if (row != 0 || col != 0) {
    append_number(s, row + 1);
    if (col != 0) {
      s.push_back(';');
      append_number(s, col + 1);
    }
  }
  s.push_back('H');
  return s;
}

}  // namespace

std::string full_sgr(std::uint8_t attr) {
  std::string s = "0";
  if (is_bright(attr)) {
    s += ";1";
  }
  if (is_blink(attr)) {
    s += ";5";
  }
  s += ";3";
  append_number(s, kDosToAnsi[foreground_of(attr)]);
  s += ";4";
  append_number(s, kDosToAnsi[background_of(attr)]);
  return s;
}

struct Renderer::Plan {
  std::vector<Run> runs;                       // in row order
  std::array<int, kScreenRows + 1> row_first;  // runs of row r: [row_first[r], row_first[r + 1])
  std::vector<char> is_written;                // per run, while an order is tried or written
  std::vector<std::size_t> order;              // the cheapest order found
  std::size_t best_cost = std::numeric_limits<std::size_t>::max();
  std::size_t cells_left = 0;  // of the runs not yet in the order being tried
  int want_row = 0;
  int want_col = 0;
  std::string scratch;
};

void Renderer::set_charset(Charset charset) {
  if (charset != charset_) {
    invalidate();
  }
  charset_ = charset;
}

void Renderer::invalidate() {
  flushed_version_ = ~std::uint64_t{0};
  is_known_ = false;
  term_.is_cursor_known = false;
  term_.is_attr_known = false;
}

bool Renderer::looks_same(const Cell& a, const Cell& b) const {
  if (is_blank(a.ch) && is_blank(b.ch)) {
    return background_of(a.attr) == background_of(b.attr);
  }
  return a == b;
}

void Renderer::set_rows(int rows) {
  rows_ = std::clamp(rows, 1, kScreenRows);
  invalidate();
}

void Renderer::flush(Screen& screen, std::string& out) {
  const int want_row = std::min(screen.cursor_row(), rows_ - 1), want_col = screen.cursor_col();
  const bool is_cursor_right =
      term_.is_cursor_known && term_.row == want_row && term_.col == want_col;
  if (is_known_ && screen.version() == flushed_version_ && is_cursor_right) {
    return;
  }
  const std::size_t start = out.size();
  const int scrolls = screen.take_scroll_count();
  // A cleared screen is cleared on the terminal too: cheaper than blanking cell by cell, and it
  // puts the terminal right should it ever have drifted from what we believe.
  const bool was_cleared = screen.take_cleared();
  if (!is_known_ || was_cleared) {
    clear_terminal(out);
  } else if (scrolls > 0) {
    scroll(scrolls, out);
  }
  Plan plan;
  plan.want_row = want_row;
  plan.want_col = want_col;
  collect_runs(screen, plan);
  choose_order(screen, plan);
  std::fill(plan.is_written.begin(), plan.is_written.end(), 0);
  for (const std::size_t run : plan.order) {
    const Run& r = plan.runs[run];
    const int from = write_run(term_, plan, run, screen, out);
    plan.is_written[run] = 1;
    for (int col = from; col < r.end; ++col) {
      believed_[r.row * kScreenCols + col] = screen.at(r.row, col);
    }
  }
  // Leave the terminal's cursor where the program's cursor is, so typed echo appears there.
  move_to(term_, want_row, want_col, out);
  bytes_sent_ += out.size() - start;
  flushed_version_ = screen.version();
}

void Renderer::collect_runs(const Screen& screen, Plan& plan) const {
  const int bottom_right = rows_ * kScreenCols - 1;
  for (int row = 0; row <= kScreenRows; ++row) {
    plan.row_first[row] = static_cast<int>(plan.runs.size());
    if (row >= rows_) {
      continue;
    }
    for (int col = 0; col < kScreenCols; ++col) {
      const int index = row * kScreenCols + col;
      if (index == bottom_right || looks_same(believed_[index], screen.at(row, col))) {
        continue;
      }
      if (!plan.runs.empty() && plan.runs.back().row == row && plan.runs.back().end == col) {
        plan.runs.back().end = col + 1;
      } else {
        plan.runs.push_back({row, col, col + 1});
      }
    }
  }
  plan.row_first[kScreenRows] = static_cast<int>(plan.runs.size());
  plan.is_written.assign(plan.runs.size(), 0);
}

void Renderer::choose_order(const Screen& screen, Plan& plan) const {
  for (std::size_t run = 0; run < plan.runs.size(); ++run) {
    plan.order.push_back(run);
  }
  if (plan.runs.size() < 2 || plan.runs.size() > kMaxRunsToOrder) {
    return;
  }
  // Row order is the first bound, so that the search cuts off early and never does worse.
  Terminal t = term_;
  plan.scratch.clear();
  for (const std::size_t run : plan.order) {
    write_run(t, plan, run, screen, plan.scratch);
    plan.is_written[run] = 1;
  }
  move_to(t, plan.want_row, plan.want_col, plan.scratch);
  plan.best_cost = plan.scratch.size();
  std::fill(plan.is_written.begin(), plan.is_written.end(), 0);
  for (const Run& r : plan.runs) {
    plan.cells_left += static_cast<std::size_t>(r.end - r.col);
  }
  std::vector<std::size_t> order;
  search_orders(screen, plan, term_, order, 0);
}

// Depth-first over the orders of the runs, cutting off any that already costs as much as the best.
void Renderer::search_orders(const Screen& screen, Plan& plan, const Terminal& from,
                             std::vector<std::size_t>& order, std::size_t cost) const {
  if (order.size() == plan.runs.size()) {
    Terminal t = from;
    plan.scratch.clear();
    move_to(t, plan.want_row, plan.want_col, plan.scratch);
    if (cost + plan.scratch.size() < plan.best_cost) {
      plan.best_cost = cost + plan.scratch.size();
      plan.order = order;
    }
    return;
  }
  for (std::size_t run = 0; run < plan.runs.size(); ++run) {
    if (plan.is_written[run] != 0) {
      continue;
    }
    Terminal t = from;
    plan.scratch.clear();
    write_run(t, plan, run, screen, plan.scratch);
    const std::size_t next_cost = cost + plan.scratch.size();
    const auto cells = static_cast<std::size_t>(plan.runs[run].end - plan.runs[run].col);
    // Every cell still to write costs a byte at least.
    if (next_cost + plan.cells_left - cells >= plan.best_cost) {
      continue;
    }
    plan.is_written[run] = 1;
    plan.cells_left -= cells;
    order.push_back(run);
    search_orders(screen, plan, t, order, next_cost);
    order.pop_back();
    plan.cells_left += cells;
    plan.is_written[run] = 0;
  }
}

int Renderer::write_run(Terminal& t, const Plan& plan, std::size_t run, const Screen& screen,
                        std::string& out) const {
  const Run& r = plan.runs[run];
  int from = r.col;
  if (!t.is_cursor_known || t.row != r.row || t.col != r.col) {
    const std::string move = motion(t, r.row, r.col);
    const int bridge = bridge_bytes(t, plan, r.row, r.col, screen);
    if (bridge >= 0 && bridge <= static_cast<int>(move.size())) {
      from = t.col;
    } else {
      out += move;
      t.is_cursor_known = true;
      t.row = r.row;
      t.col = r.col;
    }
  }
  for (int col = from; col < r.end; ++col) {
    put_cell(t, screen.at(r.row, col), out);
  }
  return from;
}

void Renderer::clear_terminal(std::string& out) {
  if (!term_.is_attr_known || term_.attr != kDefaultAttr) {
    out += "\x1b[0m";
  }
  out += "\x1b[2J\x1b[H";
  believed_.fill(Cell{});
  is_known_ = true;
  term_ = Terminal{0, 0, kDefaultAttr, true, true};
}

void Renderer::scroll(int count, std::string& out) {
  if (count >= rows_) {
    believed_.fill(Cell{});
    out += "\x1b[0m\x1b[2J";
    term_.is_attr_known = true;
    term_.attr = kDefaultAttr;
    term_.is_cursor_known = false;
    return;
  }
  // New lines come in blank in the terminal's default colours, as in the screen model.
  set_attr(term_, kDefaultAttr, out);
  move_to(term_, rows_ - 1, 0, out);
  out.append(static_cast<std::size_t>(count), '\n');
  std::copy(believed_.begin() + count * kScreenCols, believed_.end(), believed_.begin());
  std::fill(believed_.end() - count * kScreenCols, believed_.end(), Cell{});
}

// The bytes of writing the cells from the cursor up to to_col again, when that is possible with
// no colour change: they must be cells the terminal already shows (none of a run still to write).
// -1 when it is not possible.
int Renderer::bridge_bytes(const Terminal& t, const Plan& plan, int row, int to_col,
                           const Screen& screen) const {
  if (!t.is_cursor_known || !t.is_attr_known || t.row != row || t.col >= to_col) {
    return -1;
  }
  for (int run = plan.row_first[row]; run < plan.row_first[row + 1]; ++run) {
    const Run& r = plan.runs[static_cast<std::size_t>(run)];
    if (plan.is_written[static_cast<std::size_t>(run)] == 0 && r.col < to_col && r.end > t.col) {
      return -1;
    }
  }
  int bytes = 0;
  for (int c = t.col; c < to_col; ++c) {
    const Cell& cell = screen.at(row, c);
    const bool same_colour =
        is_blank(cell.ch) ? background_of(cell.attr) == background_of(t.attr) : cell.attr == t.attr;
    if (!same_colour) {
      return -1;
    }
    bytes += glyph_bytes(cell.ch);
  }
  return bytes;
}

// The shortest motion from the believed cursor to (row, col); CUP when the cursor is unknown.
std::string Renderer::motion(const Terminal& t, int row, int col) const {
  std::string best = cup(row, col);
  if (!t.is_cursor_known) {
    return best;
  }
  if (t.row == row && t.col == col) {
    return {};
  }
  std::string vertical;
  int from_col = t.col;
  if (row > t.row && row - t.row <= 2) {
    // CR LF is safe whether the terminal's LF returns the carriage or not.
    for (int i = t.row; i < row; ++i) {
      vertical += "\r\n";
    }
    from_col = 0;
  } else if (row > t.row) {
    vertical = csi_n(row - t.row, 'B');
  } else if (row < t.row) {
    vertical = csi_n(t.row - row, 'A');
  }
  std::string horizontal;
  if (col == from_col) {
  } else if (col == 0) {
    horizontal = "\r";
  } else if (col < from_col && from_col - col <= 3) {
    horizontal.assign(static_cast<std::size_t>(from_col - col), '\b');
  } else if (col > from_col) {
    horizontal = csi_n(col - from_col, 'C');
  } else {
    horizontal = csi_n(from_col - col, 'D');
  }
  // Also try CUD from the current column when CR LF forced a trip to column 0.
  std::string candidate = vertical + horizontal;
  if (row > t.row && from_col == 0 && t.col != 0) {
    std::string alt = csi_n(row - t.row, 'B');
    if (col > t.col) {
      alt += csi_n(col - t.col, 'C');
    }
    if (col < t.col) {
      alt += t.col - col <= 3 ? std::string(static_cast<std::size_t>(t.col - col), '\b')
                              : csi_n(t.col - col, 'D');
    }
    if (alt.size() < candidate.size()) {
      candidate = alt;
    }
  }
  return candidate.size() < best.size() ? candidate : best;
}

void Renderer::move_to(Terminal& t, int row, int col, std::string& out) const {
  out += motion(t, row, col);
  t.is_cursor_known = true;
  t.row = row;
  t.col = col;
}

void Renderer::set_attr(Terminal& t, std::uint8_t attr, std::string& out) const {
  if (t.is_attr_known && attr == t.attr) {
    return;
  }
  std::string params;
  const bool turns_off = !t.is_attr_known || (is_bright(t.attr) && !is_bright(attr)) ||
                         (is_blink(t.attr) && !is_blink(attr));
  if (turns_off) {
    params = full_sgr(attr);
    // After a reset, grey on black is the terminal's default: leave those out.
    const std::string grey = ";37", black = ";40";
    if (const auto at = params.find(grey); foreground_of(attr) == 7 && at != std::string::npos) {
      params.erase(at, grey.size());
    }
    if (const auto at = params.find(black); background_of(attr) == 0 && at != std::string::npos) {
      params.erase(at, black.size());
    }
  } else {
    auto add = [&params](int n) {
      if (!params.empty()) {
        params.push_back(';');
      }
      append_number(params, n);
    };
    if (is_bright(attr) && !is_bright(t.attr)) {
      add(1);
    }
    if (is_blink(attr) && !is_blink(t.attr)) {
      add(5);
    }
    if (foreground_of(attr) != foreground_of(t.attr)) {
      add(30 + kDosToAnsi[foreground_of(attr)]);
    }
    if (background_of(attr) != background_of(t.attr)) {
      add(40 + kDosToAnsi[background_of(attr)]);
    }
  }
  out += "\x1b[";
  out += params;
  out += 'm';
  t.is_attr_known = true;
  t.attr = attr;
}

void Renderer::put_cell(Terminal& t, const Cell& cell, std::string& out) const {
  if (is_blank(cell.ch)) {
    // Only the background of a blank shows: change nothing else.
    if (!t.is_attr_known) {
      set_attr(t, cell.attr, out);
    } else if (background_of(t.attr) != background_of(cell.attr)) {
      set_attr(t, static_cast<std::uint8_t>((t.attr & 0x8F) | (cell.attr & 0x70)), out);
    }
    out.push_back(' ');
  } else {
    set_attr(t, cell.attr, out);
    encode_glyph(cell.ch, out);
  }
  if (++t.col >= kScreenCols) {
    t.is_cursor_known = false;  // wrap behaviour differs between terminals
  }
}

void Renderer::encode_glyph(std::uint8_t ch, std::string& out) const {
  if (charset_ == Charset::Utf8) {
    append_cp437_as_utf8(out, ch);
  } else if (ch < 0x20 || ch == 0x7F) {
    out.push_back(' ');  // a control byte would act on the terminal instead of showing
  } else {
    out.push_back(static_cast<char>(ch));
  }
}

int Renderer::glyph_bytes(std::uint8_t ch) const {
  if (charset_ == Charset::Cp437 || ch < 0x80) {
    return 1;
  }
  const char32_t cp = cp437_to_unicode(ch);
  return cp < 0x800 ? 2 : 3;
}

}  // namespace door
