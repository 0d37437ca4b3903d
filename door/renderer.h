// The renderer keeps what the caller's terminal is believed to show and, at each flush, sends only
// the difference from the screen model: runs of changed cells, reached by the cheapest cursor
// motion, with an SGR change only where the attribute really changes (a reset when a bit has to
// turn off). After column 80 the cursor is taken as unknown (terminals differ on the wrap), and the
// bottom-right cell of the terminal is never written, since ANSI.SYS-style terminals scroll when it
// is.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "screen.h"

namespace door {

enum class Charset : std::uint8_t { Cp437, Utf8 };

class Renderer {
 public:
  explicit Renderer(Charset charset = Charset::Cp437) : charset_(charset) {}

  void set_charset(Charset charset);
  Charset charset() const { return charset_; }
  // Appends to out the bytes that bring the terminal from its believed state to screen's;
  // takes the screen's scroll count.
  void flush(Screen& screen, std::string& out);
  // The terminal's height: rows below it are never sent (a 24-line terminal still shows the 24
  // rows the game uses, and scrolls where the terminal does).
  void set_rows(int rows);
  void
  invalidate();  // the terminal's contents, cursor and colour are unknown: repaint at next flush
  std::uint64_t bytes_sent() const { return bytes_sent_; }

 private:
  void clear_terminal(std::string& out);
  void scroll(int count, std::string& out);
  void move_to(int row, int col, std::string& out);
  void set_attr(std::uint8_t attr, std::string& out);
  void put_cell(const Cell& cell, std::string& out);
  void encode_glyph(std::uint8_t ch, std::string& out) const;
  int glyph_bytes(std::uint8_t ch) const;
  bool looks_same(const Cell& a, const Cell& b) const;
  bool can_bridge(int row, int from_col, int to_col, const Screen& screen) const;

  Charset charset_;
  std::array<Cell, kScreenCols * kScreenRows> believed_{};
  bool is_known_ = false;
  bool is_cursor_known_ = false;
  bool is_attr_known_ = false;
  int rows_ = kScreenRows;
  int row_ = 0;
  int col_ = 0;
  std::uint8_t attr_ = kDefaultAttr;
  std::uint64_t bytes_sent_ = 0;
  std::uint64_t flushed_version_ = ~std::uint64_t{0};  // the screen version the terminal shows
};

// SGR parameters for attr from scratch ("0;1;33;44"), as a naive encoder would send them.
std::string full_sgr(std::uint8_t attr);

}  // namespace door
