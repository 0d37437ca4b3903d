// The screen model: text, control characters, wrapping, scrolling, clamping and the ANSI subset.
#include "door/screen.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Reads a row back as text for the tests to compare, leaving colours out and trimming trailing
// spaces. An untouched row therefore gives "", and a space drawn at the end of a row looks the
// same as a cell never drawn; where colour matters, the tests compare whole cells or attr()
// instead.
std::string row_text(const door::Screen& s, int row) {
  std::string text;
  for (int col = 0; col < door::kScreenCols; ++col) {
    text.push_back(static_cast<char>(s.at(row, col).ch));
  }
  while (!text.empty() && text.back() == ' ') {
    text.pop_back();
  }
  return text;
}

TEST(Screen, ControlCharactersMoveTheCursorAsOnATerminal) {
  struct Case {
    const char* bytes;
    // Zero-based cursor after the last byte. In "abc\nX" the line feed keeps column 3, so X lands
    // at (1, 3) and the cursor ends at (1, 4).
    int row, col;
    const char* row0;
  } cases[] = {
      {"abc\rX", 0, 1, "Xbc"},     {"abc\nX", 1, 4, "abc"},  // LF moves down and keeps the column
      {"abc\b\bX", 0, 2, "aXc"},                             // backspace does not erase
      {"\bX", 0, 1, "X"},                                    // nor go left of column 1
      {"a\tb", 0, 9, "a       b"}, {"abc\fX", 0, 1, "X"},    // form feed clears and homes
      {"a\aX", 0, 2, "aX"},                                  // bell draws nothing
  };
  for (const Case& c : cases) {
    door::Screen s;
    s.write(c.bytes);
    EXPECT_EQ(row_text(s, 0), c.row0) << c.bytes;
    EXPECT_EQ(s.cursor_row(), c.row) << c.bytes;
    EXPECT_EQ(s.cursor_col(), c.col) << c.bytes;
  }
}

TEST(Screen, LongLineWrapsAndLineFeedOnTheBottomRowScrolls) {
  door::Screen s;
  s.write("top");
  s.set_cursor(23, 0);
  s.write(std::string(80, 'a'));
  EXPECT_EQ(s.cursor_row(), 23);  // the wrap waits for the next glyph
  EXPECT_EQ(s.take_scroll_count(), 0);
  s.write("bc");
  EXPECT_EQ(row_text(s, 24), "bc");
  s.write("\n");
  // "bc" only moved from row 23 to row 24, so the single scroll comes from the line feed on the
  // bottom row.
  EXPECT_EQ(s.take_scroll_count(), 1);
  EXPECT_EQ(row_text(s, 0), "");  // "top" scrolled away
  EXPECT_EQ(row_text(s, 22), std::string(80, 'a'));
  EXPECT_EQ(row_text(s, 23), "bc");
  // Comparing the whole cell checks the colour of the row scrolled in as well as its blank glyph.
  EXPECT_EQ(s.at(24, 0), door::Cell{});

  door::Screen t;  // a line feed or CR right after column 80 acts on the line just written
  // X lands at (1, 79): the line feed keeps the last column. Had the pending wrap been carried out
  // first, X would be on row 2.
  t.write(std::string(80, 'a') + "\nX");
  EXPECT_EQ(row_text(t, 1), std::string(79, ' ') + "X");
  t.write("\r" + std::string(80, 'b') + "\r\nY");
  EXPECT_EQ(row_text(t, 1), std::string(80, 'b'));
  EXPECT_EQ(row_text(t, 2), "Y");
}

TEST(Screen, PositionsOffTheScreenNeverWriteOutsideTheGrid) {
  door::Screen s;
  s.set_cursor(-3, 500);
  EXPECT_EQ(s.cursor_row(), 0);
  EXPECT_EQ(s.cursor_col(), 79);
  s.set_cursor(99, -1);
  EXPECT_EQ(s.cursor_row(), 24);
  EXPECT_EQ(s.cursor_col(), 0);
  s.put_text_at(3, 78, "xyz", 0x1F);
  s.put_text_at(-1, 0, "q", 0x1F);
  s.put_text_at(25, 0, "q", 0x1F);
  // The numbers are left, top, right and bottom, the last two included: row 1 is filled from edge
  // to edge and row 2 stays empty.
  s.fill({-5, -5, 200, 1}, {'#', 0x70});
  EXPECT_EQ(row_text(s, 3), std::string(78, ' ') + "xy");
  EXPECT_EQ(row_text(s, 1), std::string(80, '#'));
  EXPECT_EQ(row_text(s, 2), "");
}

TEST(Screen, AnsiCodesInTextActOnTheGrid) {
  struct Case {
    const char* bytes;
    // Blink is 0x80, the background sits in bits 4 to 6, bold adds 8. ANSI and the attribute
    // number colours differently: 34 is blue, which is 1 here, so 1;34 gives 0x09, and 5;31;42
    // gives 0x80 + 0x20 + 4 = 0xA4.
    std::uint8_t attr;
    int row, col;
    const char* row0;
  } cases[] = {
      {"\x1b[1;34mA", 0x09, 0, 1, "A"},
      {"\x1b[0;5;31;42mA", 0xA4, 0, 1, "A"},
      {"\x1b[1;33m\x1b[22mA", 0x06, 0, 1, "A"},
      {"\x1b[1;44mA\x1b[mB", 0x07, 0, 2, "AB"},
      {"\x1b[5;3HA", 0x07, 4, 3, ""},
      {"\x1b[HA\x1b[2CB", 0x07, 0, 4, "A  B"},
      {"xy\x1b[2J", 0x07, 0, 0, ""},
      {"abcd\x1b[3D\x1b[K", 0x07, 0, 1, "a"},
      {"\x1b[?25lA", 0x07, 0, 1, "A"},  // private modes are consumed silently
      {"\x1b[1\x01"
       "A",
       0x07, 0, 1, "A"},  // a broken sequence is dropped, not drawn
      {"\x1b"
       "7A",
       0x07, 0, 1, "A"},  // two-byte escapes are dropped
      {"\x1b[2;2H\x1b[sX\x1b[1;1HY\x1b[uZ", 0x07, 1, 2, "Y"},
  };
  for (const Case& c : cases) {
    door::Screen s;
    s.write(c.bytes);
    EXPECT_EQ(s.attr(), c.attr) << c.bytes;
    EXPECT_EQ(s.cursor_row(), c.row) << c.bytes;
    EXPECT_EQ(s.cursor_col(), c.col) << c.bytes;
    EXPECT_EQ(row_text(s, 0), c.row0) << c.bytes;
  }
}

TEST(Screen, EscapeSequenceSplitAcrossWritesStillActs) {
  door::Screen s;
  s.write("\x1b[1");
  s.write(";3");
  s.write("2mG");
  // The three pieces join into 1;32: green is 2, bold adds 8, hence 0x0A.
  EXPECT_EQ(s.at(0, 0), (door::Cell{'G', 0x0A}));
}

TEST(Screen, SavedRectangleRestoresExactly) {
  door::Screen s;
  s.set_attr(0x1E);
  s.write("Hello, world");
  const door::Rect r{2, 0, 6, 1};
  const auto saved = s.save(r);
  s.fill(r, {'#', 0x40});
  s.restore(r, saved);
  // A second screen that was never filled or restored serves as the reference, so glyphs and
  // colours are checked both inside the rectangle and beside it.
  door::Screen expected;
  expected.set_attr(0x1E);
  expected.write("Hello, world");
  for (int col = 0; col < door::kScreenCols; ++col) {
    EXPECT_EQ(s.at(0, col), expected.at(0, col));
  }
}

}  // namespace
