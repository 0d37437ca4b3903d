// Diff-at-flush renderer. Rows are walked top to bottom; for each changed cell the cursor is moved
// there by the shortest of the motions every ANSI-BBS terminal knows (CUP, CUU/CUD/CUF/CUB, CR, BS,
// CR LF), or, when cheaper, the unchanged cells in between are simply written again. A blank looks
// the same in any foreground colour, so blanks compare (and are drawn) by background only.
#include "renderer.h"

#include <algorithm>

#include "cp437.h"

namespace door {
namespace {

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

void Renderer::set_charset(Charset charset) {
  if (charset != charset_) {
    invalidate();
  }
  charset_ = charset;
}

void Renderer::invalidate() {
  flushed_version_ = ~std::uint64_t{0};
  is_known_ = false;
  is_cursor_known_ = false;
  is_attr_known_ = false;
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
  const bool is_cursor_right = is_cursor_known_ && row_ == want_row && col_ == want_col;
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
  const int bottom_right = rows_ * kScreenCols - 1;
  for (int row = 0; row < rows_; ++row) {
    for (int col = 0; col < kScreenCols; ++col) {
      const int index = row * kScreenCols + col;
      if (index == bottom_right) {
        break;
      }
      const Cell& want = screen.at(row, col);
      if (looks_same(believed_[index], want)) {
        continue;
      }
      if (!is_cursor_known_ || row_ != row || col_ != col) {
        if (!(is_cursor_known_ && row_ == row && col_ < col &&
              can_bridge(row, col_, col, screen))) {
          move_to(row, col, out);
        } else {
          for (int c = col_; c < col; ++c) {
            put_cell(screen.at(row, c), out);
          }
        }
      }
      put_cell(want, out);
    }
  }
  // Leave the terminal's cursor where the program's cursor is, so typed echo appears there.
  if (!is_cursor_known_ || want_row != row_ || want_col != col_) {
    move_to(want_row, want_col, out);
  }
  bytes_sent_ += out.size() - start;
  flushed_version_ = screen.version();
}

void Renderer::clear_terminal(std::string& out) {
  if (!is_attr_known_ || attr_ != kDefaultAttr) {
    out += "\x1b[0m";
  }
  out += "\x1b[2J\x1b[H";
  believed_.fill(Cell{});
  is_known_ = true;
  is_cursor_known_ = true;
  is_attr_known_ = true;
  row_ = 0;
  col_ = 0;
  attr_ = kDefaultAttr;
}

void Renderer::scroll(int count, std::string& out) {
  if (count >= rows_) {
    believed_.fill(Cell{});
    out += "\x1b[0m\x1b[2J";
    is_attr_known_ = true;
    attr_ = kDefaultAttr;
    is_cursor_known_ = false;
    return;
  }
  // New lines come in blank in the terminal's default colours, as in the screen model.
  set_attr(kDefaultAttr, out);
  move_to(rows_ - 1, 0, out);
  out.append(static_cast<std::size_t>(count), '\n');
  std::copy(believed_.begin() + count * kScreenCols, believed_.end(), believed_.begin());
  std::fill(believed_.end() - count * kScreenCols, believed_.end(), Cell{});
}

// Writing the gap again beats a cursor move when it is short and needs no colour change.
bool Renderer::can_bridge(int row, int from_col, int to_col, const Screen& screen) const {
  int bytes = 0;
  for (int c = from_col; c < to_col; ++c) {
    const Cell& cell = screen.at(row, c);
    if (!is_attr_known_) {
      return false;
    }
    const bool same_colour =
        is_blank(cell.ch) ? background_of(cell.attr) == background_of(attr_) : cell.attr == attr_;
    if (!same_colour || !looks_same(believed_[row * kScreenCols + c], cell)) {
      return false;
    }
    bytes += glyph_bytes(cell.ch);
  }
  const int gap = to_col - from_col;
  const int move_bytes = gap == 1 ? 3 : (gap < 10 ? 4 : 5);
  return bytes <= move_bytes;
}

void Renderer::move_to(int row, int col, std::string& out) {
  std::string best = cup(row, col);
  if (is_cursor_known_) {
    std::string vertical;
    int from_col = col_;
    if (row > row_ && row - row_ <= 2) {
      // CR LF is safe whether the terminal's LF returns the carriage or not.
      for (int i = row_; i < row; ++i) {
        vertical += "\r\n";
      }
      from_col = 0;
    } else if (row > row_) {
      vertical = csi_n(row - row_, 'B');
    } else if (row < row_) {
      vertical = csi_n(row_ - row, 'A');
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
    if (row > row_ && from_col == 0 && col_ != 0) {
      std::string alt = csi_n(row - row_, 'B');
      if (col > col_) {
        alt += csi_n(col - col_, 'C');
      }
      if (col < col_) {
        alt += col_ - col <= 3 ? std::string(static_cast<std::size_t>(col_ - col), '\b')
                               : csi_n(col_ - col, 'D');
      }
      if (alt.size() < candidate.size()) {
        candidate = alt;
      }
    }
    if (candidate.size() < best.size()) {
      best = candidate;
    }
  }
  out += best;
  is_cursor_known_ = true;
  row_ = row;
  col_ = col;
}

void Renderer::set_attr(std::uint8_t attr, std::string& out) {
  if (is_attr_known_ && attr == attr_) {
    return;
  }
  std::string params;
  const bool turns_off = !is_attr_known_ || (is_bright(attr_) && !is_bright(attr)) ||
                         (is_blink(attr_) && !is_blink(attr));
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
    if (is_bright(attr) && !is_bright(attr_)) {
      add(1);
    }
    if (is_blink(attr) && !is_blink(attr_)) {
      add(5);
    }
    if (foreground_of(attr) != foreground_of(attr_)) {
      add(30 + kDosToAnsi[foreground_of(attr)]);
    }
    if (background_of(attr) != background_of(attr_)) {
      add(40 + kDosToAnsi[background_of(attr)]);
    }
  }
  out += "\x1b[";
  out += params;
  out += 'm';
  is_attr_known_ = true;
  attr_ = attr;
}

void Renderer::put_cell(const Cell& cell, std::string& out) {
  if (is_blank(cell.ch)) {
    // Only the background of a blank shows: change nothing else.
    if (!is_attr_known_) {
      set_attr(cell.attr, out);
    } else if (background_of(attr_) != background_of(cell.attr)) {
      set_attr(static_cast<std::uint8_t>((attr_ & 0x8F) | (cell.attr & 0x70)), out);
    }
    out.push_back(' ');
  } else {
    set_attr(cell.attr, out);
    encode_glyph(cell.ch, out);
  }
  believed_[row_ * kScreenCols + col_] = cell;
  if (++col_ >= kScreenCols) {
    is_cursor_known_ = false;  // wrap behaviour differs between terminals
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
