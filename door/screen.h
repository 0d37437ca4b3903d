// The screen model: what the caller should see, as an 80x25 grid of CP437 cells with DOS
// attributes, plus the cursor and the current attribute. Every od_* output call changes only this
// grid; the renderer works out what to send. Rows and columns are 0-based here (the od_* layer
// converts once). The cursor may stand one past the last column: the next glyph then wraps first,
// as xterm does. Text runs through a small ANSI interpreter, so colour and cursor codes inside text
// act on the grid.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace door {

inline constexpr int kScreenCols = 80;
inline constexpr int kScreenRows = 25;
inline constexpr std::uint8_t kDefaultAttr = 0x07;

constexpr int foreground_of(std::uint8_t attr) {
  return attr & 0x07;
}
constexpr int background_of(std::uint8_t attr) {
  return (attr >> 4) & 0x07;
}
constexpr bool is_bright(std::uint8_t attr) {
  return (attr & 0x08) != 0;
}
constexpr bool is_blink(std::uint8_t attr) {
  return (attr & 0x80) != 0;
}

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = kDefaultAttr;
  bool operator==(const Cell&) const = default;
};

// An inclusive rectangle of cells, 0-based.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool is_on_screen() const;
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};

class Screen {
 public:
  Screen() { clear(); }

  const Cell& at(int row, int col) const { return cells_[row * kScreenCols + col]; }
  int cursor_row() const { return row_; }
  int cursor_col() const { return col_ < kScreenCols ? col_ : kScreenCols - 1; }
  std::uint8_t attr() const { return attr_; }
  void set_attr(std::uint8_t attr) { attr_ = attr; }

  void write(std::string_view bytes);  // text with control characters and ANSI codes
  void put_glyph(std::uint8_t ch);     // one cell at the cursor, wrapping and scrolling as needed
  void set_cursor(int row, int col);   // clamped to the screen
  void clear();                        // blanks in the current attribute, cursor home
  void clear_to_end_of_line();
  void fill(const Rect& rect, Cell value);  // the part of rect on the screen
  void put_text_at(int row, int col, std::string_view text, std::uint8_t attr);  // no wrap, clipped
  std::vector<Cell> save(const Rect& rect) const;  // rect must be on the screen
  void restore(const Rect& rect, const std::vector<Cell>& saved);
  int take_scroll_count();  // whole-screen scrolls since the last call
  bool take_cleared();      // whether the screen was cleared since the last call
  std::uint64_t version() const { return version_; }     // changes whenever a cell may have changed
  std::uint64_t clear_count() const { return clears_; }  // whole-screen clears so far

 private:
  enum class Parse : std::uint8_t { Text, Escape, Csi };
  void control(std::uint8_t ch);
  void csi_dispatch(std::uint8_t final_byte);
  void apply_sgr();
  void line_feed();
  void scroll_up();
  Cell& cell(int row, int col) {
    ++version_;
    return cells_[row * kScreenCols + col];
  }

  std::array<Cell, kScreenCols * kScreenRows> cells_{};
  int row_ = 0;
  int col_ = 0;
  int saved_row_ = 0;
  int saved_col_ = 0;
  std::uint8_t attr_ = kDefaultAttr;
  int scrolls_ = 0;
  bool was_cleared_ = false;
  std::uint64_t version_ = 0;
  std::uint64_t clears_ = 0;
  Parse parse_ = Parse::Text;
  std::array<int, 16> params_{};
  int param_count_ = 0;
  bool is_private_ = false;
};

}  // namespace door
