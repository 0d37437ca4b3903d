// The renderer's bytes: replayed into a second screen model acting as the terminal, they must
// reproduce what the program drew; and they must be the cheap bytes, not just correct ones.
#include "door/renderer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using door::Cell;
using door::Renderer;
using door::Screen;

// Cells that look alike on a terminal: blanks (CP437 255 is a no-break space) differ only by their
// background.
bool is_blank(std::uint8_t ch) {
  return ch == ' ' || ch == 0xFF;
}
bool looks_same(const Cell& a, const Cell& b) {
  if (is_blank(a.ch) && is_blank(b.ch)) {
    return door::background_of(a.attr) == door::background_of(b.attr);
  }
  return a == b;
}

void expect_terminal_matches(const Screen& terminal, const Screen& program) {
  for (int row = 0; row < door::kScreenRows; ++row) {
    for (int col = 0; col < door::kScreenCols; ++col) {
      if (row == door::kScreenRows - 1 && col == door::kScreenCols - 1) {
        continue;
      }
      ASSERT_TRUE(looks_same(terminal.at(row, col), program.at(row, col)))
          << "row " << row << " col " << col << ": terminal " << int(terminal.at(row, col).ch)
          << " attr " << int(terminal.at(row, col).attr) << ", program "
          << int(program.at(row, col).ch) << " attr " << int(program.at(row, col).attr);
    }
  }
  EXPECT_EQ(terminal.cursor_row(), program.cursor_row());
  EXPECT_EQ(terminal.cursor_col(), program.cursor_col());
}

std::string flush(Renderer& r, Screen& program, Screen& terminal) {
  std::string out;
  r.flush(program, out);
  terminal.write(out);
  return out;
}

TEST(Renderer, ReplayedOutputReproducesTheScreenThroughManyChanges) {
  Screen program, terminal;
  Renderer r;
  std::uint32_t seed = 12345;
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int frame = 0; frame < 300; ++frame) {
    const int writes = static_cast<int>(next(20)) + 1;
    for (int i = 0; i < writes; ++i) {
      program.set_cursor(static_cast<int>(next(25)), static_cast<int>(next(80)));
      program.set_attr(static_cast<std::uint8_t>(next(256)));
      const int length = static_cast<int>(next(12)) + 1;
      for (int k = 0; k < length; ++k) {
        const std::uint32_t pick = next(4);
        program.put_glyph(
            pick == 0 ? ' '
                      : static_cast<std::uint8_t>(pick == 1 ? 'A' + next(26) : 128 + next(128)));
      }
    }
    if (frame % 50 == 7) {
      program.write("\n\n\n");  // scroll once in a while
    }
    if (frame % 97 == 3) {
      r.invalidate();
    }
    if (frame % 61 == 5) {
      program.set_attr(static_cast<std::uint8_t>(next(128)));
      program.write("\f");  // cleared in a colour, then drawn on
      program.write("after the clear");
    }
    flush(r, program, terminal);
    expect_terminal_matches(terminal, program);
    if (HasFatalFailure()) {
      return;
    }
  }
}

TEST(Renderer, SendsNothingWhenNothingChanged) {
  Screen program, terminal;
  Renderer r;
  program.write("hello");
  flush(r, program, terminal);
  EXPECT_EQ(flush(r, program, terminal), "");
  program.set_attr(0x04);
  program.set_cursor(0, 10);
  program.write(" ");  // a blank in another foreground looks the same
  program.set_cursor(0, 5);
  EXPECT_EQ(flush(r, program, terminal), "");
}

TEST(Renderer, ChangesColourOnlyWhenItChangesAndResetsWhenABitTurnsOff) {
  struct Case {
    std::uint8_t from, to;
    const char* sgr;  // what goes out before the second glyph
  } cases[] = {
      {0x0F, 0x0E, "\x1b[33m"}, {0x0F, 0x07, "\x1b[0m"},      {0x07, 0x1E, "\x1b[1;33;44m"},
      {0x1E, 0x1E, ""},         {0x8C, 0x0C, "\x1b[0;1;31m"}, {0x0E, 0x8E, "\x1b[5m"},
      {0x4F, 0x0F, "\x1b[40m"},
  };
  for (const Case& c : cases) {
    Screen program, terminal;
    Renderer r;
    flush(r, program, terminal);
    program.set_attr(c.from);
    program.write("a");
    program.set_attr(c.to);
    program.write("b");
    const std::string out = flush(r, program, terminal);
    const auto a = out.find('a'), b = out.find('b');
    ASSERT_NE(b, std::string::npos);
    EXPECT_EQ(out.substr(a + 1, b - a - 1), c.sgr) << int(c.from) << " -> " << int(c.to);
  }
}

TEST(Renderer, MovesTheCursorTheCheapestWay) {
  struct Case {
    int row, col;
    const char* motion;
  } cases[] = {
      {5, 0, "\r"},      {6, 0, "\r\n"},     {5, 9, "\b\b"},          {5, 30, "\x1b[19C"},
      {6, 11, "\x1b[B"}, {3, 11, "\x1b[2A"}, {20, 40, "\x1b[21;41H"}, {0, 0, "\x1b[H"},
  };
  for (const Case& c : cases) {
    Screen program, terminal;
    Renderer r;
    flush(r, program, terminal);
    program.set_cursor(5, 10);
    program.write("x");  // cursor now (5, 11)
    flush(r, program, terminal);
    program.set_cursor(c.row, c.col);
    program.write("y");
    program.set_cursor(c.row, c.col + 1);
    const std::string out = flush(r, program, terminal);
    EXPECT_EQ(out, std::string(c.motion) + "y") << c.row << "," << c.col;
  }
}

// A horse's move: the cell it leaves and the cell it enters are written in the order that costs
// least, counting the return to the program's cursor (after the glyph). Going up a row, the cell
// left below goes first, so that the glyph is written last and no move back is needed.
TEST(Renderer, VisitsTheChangedCellsInTheCheapestOrder) {
  struct Case {
    const char* what;
    int to_row, to_col;  // where the horse goes from (10, 20)
    const char* bytes;
  } cases[] = {
      {"up a row", 9, 20, "\b\b  \x1b[A\b\bab"},
      {"up and back", 9, 18, "\b\b  \x1b[A\x1b[4Dab"},
      {"down a row", 11, 22, "\b\b  \x1b[Bab"},
      {"along the row", 10, 22, "\b\b  ab"},
      {"back along the row", 10, 18, "\x1b[4Dab  \b\b"},
  };
  for (const Case& c : cases) {
    Screen program, terminal;
    Renderer r;
    program.set_cursor(10, 20);
    program.set_attr(0x0C);
    program.write("ab");
    flush(r, program, terminal);
    program.set_attr(0x00);
    program.set_cursor(10, 20);
    program.write("  ");
    program.set_attr(0x0C);
    program.set_cursor(c.to_row, c.to_col);
    program.write("ab");
    EXPECT_EQ(flush(r, program, terminal), c.bytes) << c.what;
    expect_terminal_matches(terminal, program);
  }
}

// Frames of a few small changes each, as the race and the clock make them, so that every flush
// is ordered by the search: the terminal must show what the program drew after every one.
TEST(Renderer, OrderedFlushesReproduceTheScreen) {
  Screen program, terminal;
  Renderer r;
  std::uint32_t seed = 2024;
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int frame = 0; frame < 3000; ++frame) {
    const int writes = static_cast<int>(next(5)) + 1;
    for (int i = 0; i < writes; ++i) {
      program.set_cursor(static_cast<int>(next(25)), static_cast<int>(next(80)));
      program.set_attr(static_cast<std::uint8_t>(next(4) == 0 ? next(256) : next(16)));
      const int length = static_cast<int>(next(3)) + 1;
      for (int k = 0; k < length; ++k) {
        program.put_glyph(next(3) == 0 ? ' ' : static_cast<std::uint8_t>(0xB0 + next(40)));
      }
    }
    program.set_cursor(static_cast<int>(next(25)), static_cast<int>(next(80)));
    flush(r, program, terminal);
    expect_terminal_matches(terminal, program);
    if (HasFatalFailure()) {
      return;
    }
  }
}

TEST(Renderer, RepositionsAbsolutelyAfterTheLastColumnAndNeverWritesTheBottomRightCell) {
  Screen program, terminal;
  Renderer r;
  flush(r, program, terminal);
  program.set_cursor(2, 79);
  program.write("E");
  program.set_cursor(3, 0);
  program.write("N");
  program.set_cursor(24, 78);
  program.write("ZZ");
  const std::string out = flush(r, program, terminal);
  EXPECT_NE(out.find("E\x1b[4HN"), std::string::npos) << testing::PrintToString(out);
  EXPECT_EQ(out.find("ZZ"), std::string::npos);
  EXPECT_NE(out.find("\x1b[25;79HZ"), std::string::npos);
}

TEST(Renderer, ScrollingSendsLineFeedsInsteadOfARepaint) {
  Screen program, terminal;
  Renderer r;
  for (int row = 0; row < 25; ++row) {
    program.set_cursor(row, 0);
    program.write(std::string(60, static_cast<char>('a' + row)));
  }
  flush(r, program, terminal);
  program.set_cursor(24, 0);
  program.write("\n");
  const std::string out = flush(r, program, terminal);
  expect_terminal_matches(terminal, program);
  EXPECT_LT(out.size(), 20u) << testing::PrintToString(out);
}

TEST(Renderer, ClearedScreenIsClearedOnTheTerminalNotBlankedCellByCell) {
  Screen program, terminal;
  Renderer r;
  for (int row = 0; row < 24; ++row) {
    program.set_cursor(row, 0);
    program.write(std::string(79, 'x'));
  }
  flush(r, program, terminal);
  program.write("\f");
  EXPECT_EQ(flush(r, program, terminal), "\x1b[2J\x1b[H");
  expect_terminal_matches(terminal, program);
  program.set_attr(0x1F);
  program.write("\f");
  const std::string out = flush(r, program, terminal);
  EXPECT_EQ(out.substr(0, 13), "\x1b[2J\x1b[H\x1b[44m ");  // blue blanks need only the background
  expect_terminal_matches(terminal, program);
}

TEST(Renderer, TerminalOf24RowsGetsNothingBelowItsLastRow) {
  Screen program;
  Renderer r;
  r.set_rows(24);
  program.set_cursor(22, 0);
  program.write("row 23");
  program.set_cursor(23, 75);
  program.write("ABCDE");  // the last cell of row 24 is now the one never written
  program.set_cursor(24, 0);
  program.write("hidden");
  std::string out;
  r.flush(program, out);
  EXPECT_EQ(out.find("hidden"), std::string::npos);
  EXPECT_EQ(out.find("25"), std::string::npos);  // no motion to row 25
  EXPECT_NE(out.find("ABCD"), std::string::npos);
  EXPECT_EQ(out.find("ABCDE"), std::string::npos);
  program.write("\n");  // scrolls the program's 25 rows: the terminal scrolls at its own bottom
  out.clear();
  r.flush(program, out);
  EXPECT_EQ(out.substr(0, 2), "\r\n") << testing::PrintToString(out);  // a line feed on row 24
  EXPECT_NE(out.find("\x1b[24Hhidden"), std::string::npos);            // row 25 came up into view
}

TEST(Renderer, CharsetDecidesTheBytesOfAGlyph) {
  Screen program;
  program.put_glyph(196);
  program.put_glyph(0x01);
  Renderer cp437(door::Charset::Cp437), utf8(door::Charset::Utf8);
  std::string a, b;
  cp437.flush(program, a);
  utf8.flush(program, b);
  EXPECT_NE(a.find("\xC4 "), std::string::npos);  // a control byte is never sent as is
  EXPECT_NE(b.find("\xE2\x94\x80\xE2\x98\xBA"), std::string::npos);
}

}  // namespace
