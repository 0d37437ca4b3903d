// Screen grid writes and the ANSI interpreter. Only the sequences that BBS art and door programs
// use are acted on (SGR, cursor position and motion, erase, save/restore cursor); any other escape
// sequence is consumed and ignored, so it never lands in the grid as stray glyphs.
#include "screen.h"

#include <algorithm>

namespace door {
namespace {

// ANSI colour number (0-7) to DOS colour number: ANSI orders red before blue, DOS blue before red.
constexpr std::array<std::uint8_t, 8> kAnsiToDos = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

// Both edges are inclusive, so a one-cell rectangle passes and a reversed one fails; save and
// restore index the grid without clipping and rely on this condition.
bool Rect::is_on_screen() const {
  return left >= 0 && top >= 0 && right < kScreenCols && bottom < kScreenRows && left <= right &&
         top <= bottom;
}

// The parser state lives in members, so an escape sequence split over two calls still completes.
void Screen::write(std::string_view bytes) {
  for (const char c : bytes) {
    const auto ch = static_cast<std::uint8_t>(c);
    switch (parse_) {
      case Parse::Text:
        if (ch == 0x1B) {
          parse_ = Parse::Escape;
        } else if (ch < 0x20 && ch != 0 && (ch == 7 || (ch >= 8 && ch <= 13))) {
          control(ch);
        } else if (ch != 0) {
          // Codes 1 to 6 and 14 to 31, except ESC, arrive here too and are stored as CP437 glyphs;
          // a zero byte is dropped.
          put_glyph(ch);
        }
        break;
      case Parse::Escape:
        if (ch == '[') {
          parse_ = Parse::Csi;
          params_.fill(0);
          param_count_ = 0;
          is_private_ = false;
        } else {
          parse_ = Parse::Text;  // a two-byte escape we do not act on
        }
        break;
      case Parse::Csi:
        if (ch >= '0' && ch <= '9') {
          // Counting starts with the first digit or semicolon, so a sequence without parameters
          // keeps a count of 0, which apply_sgr treats as a reset.
          if (param_count_ == 0) {
            param_count_ = 1;
          }
          int& p = params_[param_count_ - 1];
          // The cap keeps a long digit string from overflowing int: the largest product formed is
          // 99999.
          p = std::min(p * 10 + (ch - '0'), 9999);
        } else if (ch == ';') {
          // A leading semicolon stands for an empty first parameter: ESC[;5H gives 0 and 5, which
          // puts the cursor at row 0, column 4.
          if (param_count_ == 0) {
            param_count_ = 1;
          }
          if (param_count_ < static_cast<int>(params_.size())) {
            ++param_count_;
          }
        } else if (ch == '?' || ch == '=' || ch == '<' || ch == '>') {
          // A private sequence such as ESC[?25h is still read up to its final byte, but then not
          // acted on.
          is_private_ = true;
        } else if (ch >= 0x40 && ch <= 0x7E) {
          parse_ = Parse::Text;
          if (!is_private_) {
            csi_dispatch(ch);
          }
        } else if (ch < 0x20 || ch > 0x7E) {
          parse_ = Parse::Text;  // broken sequence: drop it
        }
        break;
    }
  }
}

void Screen::control(std::uint8_t ch) {
  switch (ch) {
    case '\r':
      col_ = 0;
      break;
    case '\n':
      line_feed();
      break;
    case '\b':
      // With a wrap pending the cursor shows at column 79, so a backspace has to end at 78, not
      // 79.
      if (col_ >= kScreenCols) {
        col_ = kScreenCols - 1;
      }
      if (col_ > 0) {
        --col_;
      }
      break;
    case '\t': {
      // From column 10 this gives 16, and from 75 it gives 79 instead of 80, so a tab never wraps.
      // The cells passed over become blanks in the current attribute.
      const int next = std::min((cursor_col() / 8 + 1) * 8, kScreenCols - 1);
      while (col_ < next) {
        put_glyph(' ');
      }
      break;
    }
    case '\f':
      clear();
      break;
    default:
      break;  // BEL and vertical tab change nothing on the grid
  }
}

void Screen::csi_dispatch(std::uint8_t final_byte) {
  const int p1 = param_count_ > 0 ? params_[0] : 0;
  // Motions treat a missing or zero parameter as 1, while J and K read p1 because 0 is a meaning
  // of its own there.
  const int n = std::max(p1, 1);
  switch (final_byte) {
    case 'm':
      apply_sgr();
      break;
    case 'H':
    case 'f':
      set_cursor(n - 1, std::max(param_count_ > 1 ? params_[1] : 1, 1) - 1);
      break;
    case 'A':
      set_cursor(row_ - n, cursor_col());
      break;
    case 'B':
      set_cursor(row_ + n, cursor_col());
      break;
    case 'C':
      set_cursor(row_, cursor_col() + n);
      break;
    case 'D':
      set_cursor(row_, cursor_col() - n);
      break;
    case 'J':
      if (p1 == 2) {
        clear();  // homes the cursor, as ANSI.SYS does and BBS art expects
      } else if (p1 == 0) {
        clear_to_end_of_line();
        // On the last row the top lies below the bottom after clipping, so nothing more is filled.
        fill({0, row_ + 1, kScreenCols - 1, kScreenRows - 1}, {' ', attr_});
      }
      break;
    case 'K':
      if (p1 == 0) {
        clear_to_end_of_line();
      }
      if (p1 == 2) {
        fill({0, row_, kScreenCols - 1, row_}, {' ', attr_});
      }
      break;
    case 's':
      saved_row_ = row_;
      // A pending wrap is not saved; neither is the attribute.
      saved_col_ = cursor_col();
      break;
    case 'u':
      set_cursor(saved_row_, saved_col_);
      break;
    default:
      break;
  }
}

// Parameters act from left to right on the current attribute. From 0x07, 1;33;44 gives 0x0F, then
// 0x0E, then 0x1E.
void Screen::apply_sgr() {
  if (param_count_ == 0) {
    attr_ = kDefaultAttr;
    return;
  }
  for (int i = 0; i < param_count_; ++i) {
    const int p = params_[i];
    if (p == 0) {
      attr_ = kDefaultAttr;
    } else if (p == 1) {
      attr_ |= 0x08;
    } else if (p == 5) {
      attr_ |= 0x80;
    } else if (p == 22) {
      attr_ &= 0xF7;
    } else if (p == 25) {
      attr_ &= 0x7F;
    } else if (p == 7) {
      // Swaps the two colours and leaves the bright and blink bits in place: 0x1F becomes 0x79.
      attr_ =
          static_cast<std::uint8_t>((attr_ & 0x88) | ((attr_ & 0x07) << 4) | ((attr_ >> 4) & 0x07));
    } else if (p >= 30 && p <= 37) {
      // The mask keeps bright, blink and background, so a bright bit set earlier survives a colour
      // change.
      attr_ = static_cast<std::uint8_t>((attr_ & 0xF8) | kAnsiToDos[p - 30]);
    } else if (p == 39) {
      attr_ = static_cast<std::uint8_t>((attr_ & 0xF8) | 0x07);
    } else if (p >= 40 && p <= 47) {
      attr_ = static_cast<std::uint8_t>((attr_ & 0x8F) | (kAnsiToDos[p - 40] << 4));
    } else if (p == 49) {
      attr_ &= 0x8F;
    }
  }
}

void Screen::put_glyph(std::uint8_t ch) {
  // The wrap waits for the next glyph, so filling the bottom-right cell does not scroll by itself.
  // The column is zeroed first, or line_feed would cancel the wrap and leave it at 79.
  if (col_ >= kScreenCols) {
    col_ = 0;
    line_feed();
  }
  cell(row_, col_) = {ch, attr_};
  ++col_;
}

// Moves down only; the column stays, since the carriage return is a separate code.
void Screen::line_feed() {
  if (col_ >= kScreenCols) {
    col_ = kScreenCols - 1;  // a line feed cancels the pending wrap
  }
  if (row_ == kScreenRows - 1) {
    scroll_up();
  } else {
    ++row_;
  }
}

void Screen::scroll_up() {
  // The ranges overlap, which a forward copy allows because the destination starts first.
  std::copy(cells_.begin() + kScreenCols, cells_.end(), cells_.begin());
  // The new line is blank in the default colour: the renderer scrolls the terminal after a reset.
  std::fill(cells_.end() - kScreenCols, cells_.end(), Cell{});
  ++scrolls_;
  // The copy and fill bypass cell(), which normally raises the version, so it is raised here.
  ++version_;
}

// Clamping the column to 79 also cancels a pending wrap, so every cursor motion does.
void Screen::set_cursor(int row, int col) {
  row_ = std::clamp(row, 0, kScreenRows - 1);
  col_ = std::clamp(col, 0, kScreenCols - 1);
}

// The constructor calls this too, so a new screen already reports one clear.
void Screen::clear() {
  cells_.fill({' ', attr_});
  was_cleared_ = true;
  ++clears_;
  ++version_;
  row_ = 0;
  col_ = 0;
}

void Screen::clear_to_end_of_line() {
  fill({cursor_col(), row_, kScreenCols - 1, row_}, {' ', attr_});
}

void Screen::fill(const Rect& rect, Cell value) {
  const int left = std::max(rect.left, 0), right = std::min(rect.right, kScreenCols - 1);
  const int top = std::max(rect.top, 0), bottom = std::min(rect.bottom, kScreenRows - 1);
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      cell(r, c) = value;
    }
  }
}

// Bytes are stored as glyphs without interpreting control codes, and the cursor and current
// attribute stay as they were. A negative column clips the start: "ABCD" at -2 shows "CD" at
// column 0.
void Screen::put_text_at(int row, int col, std::string_view text, std::uint8_t attr) {
  if (row < 0 || row >= kScreenRows) {
    return;
  }
  for (const char c : text) {
    if (col >= kScreenCols) {
      break;
    }
    if (col >= 0) {
      cell(row, col) = {static_cast<std::uint8_t>(c), attr};
    }
    ++col;
  }
}

std::vector<Cell> Screen::save(const Rect& rect) const {
  std::vector<Cell> saved;
  saved.reserve(static_cast<std::size_t>(rect.width()) * static_cast<std::size_t>(rect.height()));
  for (int r = rect.top; r <= rect.bottom; ++r) {
    for (int c = rect.left; c <= rect.right; ++c) {
      saved.push_back(at(r, c));
    }
  }
  return saved;
}

// Expects the same on-screen rectangle that save was given, since cells are read back row by row.
// If saved runs short, the remaining cells keep their contents.
void Screen::restore(const Rect& rect, const std::vector<Cell>& saved) {
  std::size_t i = 0;
  for (int r = rect.top; r <= rect.bottom; ++r) {
    for (int c = rect.left; c <= rect.right && i < saved.size(); ++c) {
      cell(r, c) = saved[i++];
    }
  }
}

// Reading resets the flag, so only the first caller after a clear sees it; clear_count serves
// those who must not consume it.
bool Screen::take_cleared() {
  const bool was = was_cleared_;
  was_cleared_ = false;
  return was;
}

int Screen::take_scroll_count() {
  const int n = scrolls_;
  scrolls_ = 0;
  return n;
}

}  // namespace door
