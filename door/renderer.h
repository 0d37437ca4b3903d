// The renderer keeps what the caller's terminal is believed to show and, at each flush, sends only
// the difference from the screen model: runs of changed cells, reached by the cheapest cursor
// motion, with an SGR change only where the attribute really changes (a reset when a bit has to
// turn off). The runs of a flush are visited in the order that costs the fewest bytes, counting the
// move back to the program's cursor at the end. After column 80 the cursor is taken as unknown
// (terminals differ on the wrap), and the bottom-right cell of the terminal is never written,
// since ANSI.SYS-style terminals scroll when it is.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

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
  // What the terminal's cursor and colour are believed to be.
  struct Terminal {
    int row = 0;
    int col = 0;
    std::uint8_t attr = kDefaultAttr;
    bool is_cursor_known = false;
    bool is_attr_known = false;
  };
  // Changed cells [col, end) of one row, to be written in one go.
  struct Run {
    int row;
    int col;
    int end;
  };
  struct Plan;  // the runs of one flush and the order chosen for them

  void clear_terminal(std::string& out);
  void scroll(int count, std::string& out);
  void collect_runs(const Screen& screen, Plan& plan) const;
  void choose_order(const Screen& screen, Plan& plan) const;
  void search_orders(const Screen& screen, Plan& plan, const Terminal& from,
                     std::vector<std::size_t>& order, std::size_t cost) const;
  // Reaches run from t (moving, or writing the unchanged cells before it again) and writes it.
  // Returns the column where writing began.
  int write_run(Terminal& t, const Plan& plan, std::size_t run, const Screen& screen,
                std::string& out) const;
  int bridge_bytes(const Terminal& t, const Plan& plan, int row, int to_col,
                   const Screen& screen) const;
  std::string motion(const Terminal& t, int row, int col) const;
  void move_to(Terminal& t, int row, int col, std::string& out) const;
  void set_attr(Terminal& t, std::uint8_t attr, std::string& out) const;
  void put_cell(Terminal& t, const Cell& cell, std::string& out) const;
  void encode_glyph(std::uint8_t ch, std::string& out) const;
  int glyph_bytes(std::uint8_t ch) const;
  bool looks_same(const Cell& a, const Cell& b) const;

  Charset charset_;
  std::array<Cell, kScreenCols * kScreenRows> believed_{};
  bool is_known_ = false;
  Terminal term_;
  int rows_ = kScreenRows;
  std::uint64_t bytes_sent_ = 0;
  std::uint64_t flushed_version_ = ~std::uint64_t{0};  // the screen version the terminal shows
};

// SGR parameters for attr from scratch ("0;1;33;44"), as a naive encoder would send them.
std::string full_sgr(std::uint8_t attr);

}  // namespace door
