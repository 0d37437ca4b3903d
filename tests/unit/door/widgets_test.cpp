// The pop-up menu and the field editor, driven by scripted keys.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "door.h"
#include "support/harness.h"

namespace {

// Drives two door-library widgets with raw key bytes inside a simulated session, then compares
// their results and the screen. The table tests give each case its own harness, so no unread key
// reaches the next. The drawing tests must see a widget before it closes, so a hang-up ends the
// session while it waits; od_before_exit then fills the shared peek arrays, which the assertions
// read once run returns.
constexpr const char* kItems = "^Horse Editor|^Player Editor|E^xit";

// In kItems a caret marks the next character as the hot key and a bar parts the items, so x gives
// 3, for Exit. A hot key chooses at once, without Enter.
TEST(PopupMenu, ChoosesByArrowsAndEnterOrByHotKey) {
  struct Case {
    const char* keys;
    unsigned flags;
    int result;
  } cases[] = {
      {"\r", 0, 1},
      {"\x1b[B\r", 0, 2},
      {"\x1b[A\r", 0, 3},  // up from the first wraps to the last
      {"\x1b[B\x1b[B\x1b[B\r", 0, 1},
      {"x", 0, 3},
      {"P", 0, 2},
      {"p", 0, 2},
      {"\x1b", MENU_ALLOW_CANCEL, 0},
      {"\x1bh", 0, 1},  // without the flag ESC does nothing
      {"\x1b[F\r", 0, 3},
  };
  for (const Case& c : cases) {
    test::Harness h;
    h.type(c.keys);
    // No case expects -2, so a menu that never returned cannot pass.
    int result = -2;
    h.run([&] { result = od_popup_menu("Trottarine System Editor", kItems, 1, 1, 1, c.flags); });
    EXPECT_EQ(result, c.result) << testing::PrintToString(std::string(c.keys));
  }
}

// The screen as it stood when the session ended: a hang-up while a widget waits shows it mid-way.
test::Harness* peeked = nullptr;
std::string peek_rows[26];
std::uint8_t peek_attrs[26][81];
// Reaches the harness through a global because the exit hook takes no arguments. Rows and columns
// count from 1, hence the arrays of 26 and 81.
void peek_screen() {
  for (int row = 1; row <= 25; ++row) {
    peek_rows[row] = peeked->row_text(row);
    for (int col = 1; col <= 80; ++col) {
      peek_attrs[row][col] = peeked->attr_at(row, col);
    }
  }
}

void set_menu_colours() {
  od_control.od_menu_border_col = 0x1A;
  od_control.od_menu_title_col = 0x1F;
  od_control.od_menu_text_col = 0x1E;
  od_control.od_menu_key_col = 0x1F;
  od_control.od_menu_highlight_col = 0x30;
  od_control.od_menu_highkey_col = 0x39;
}

TEST(PopupMenu, DrawsItemsAndHotKeysInTheMenuColours) {
  test::Harness h;
  peeked = &h;
  set_menu_colours();
  od_control.od_before_exit = peek_screen;
  h.type("\x1b[B");  // the bar moves to the second item
  // The script holds no Enter, so the menu is still open with its bar on item 2 when the hang-up
  // comes.
  h.hang_up_at(1000);
  EXPECT_EQ(h.run([] { od_popup_menu("Menu", kItems, 3, 2, 1, 0); }), 1);
  // The longest item has 13 characters, and a blank on each side makes 15 inside the frame,
  // columns 4 to 18. The title leaves 11 over: 5 line characters before it and 6 after, so it
  // starts in column 9.
  EXPECT_EQ(peek_rows[2], "  \xDA\xC4\xC4\xC4\xC4\xC4Menu\xC4\xC4\xC4\xC4\xC4\xC4\xBF");
  EXPECT_EQ(peek_rows[3], "  \xB3 Horse Editor  \xB3");
  EXPECT_EQ(peek_rows[4], "  \xB3 Player Editor \xB3");
  EXPECT_EQ(peek_rows[5], "  \xB3 Exit          \xB3");
  EXPECT_EQ(peek_rows[6], "  \xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9");
  EXPECT_EQ(peek_attrs[2][3], 0x1A);
  EXPECT_EQ(peek_attrs[2][9], 0x1F);
  EXPECT_EQ(peek_attrs[3][5], 0x1F);  // hot key H
  EXPECT_EQ(peek_attrs[3][6], 0x1E);
  EXPECT_EQ(peek_attrs[4][4], 0x30);  // the bar
  EXPECT_EQ(peek_attrs[4][5], 0x39);  // its hot key P
  EXPECT_EQ(peek_attrs[4][18], 0x30);
  EXPECT_EQ(peek_attrs[5][6], 0x1F);  // hot key x of Exit
}

TEST(PopupMenu, RestoresTheScreenUnderIt) {
  test::Harness h;
  // Sent only once the menu is on screen, so the bar has moved over the saved text before the menu
  // closes.
  h.type_when("Player Editor", "\x1b[B\r");
  std::string before;
  h.run([&] {
    for (int row = 1; row <= 10; ++row) {
      od_set_cursor(row, 1);
      od_printf("row %d with some text under the menu", row);
    }
    before = h.screen_dump();
    od_popup_menu("Menu", kItems, 3, 2, 1, 0);
  });
  EXPECT_EQ(h.screen_dump(), before);
}

TEST(PopupMenu, EmptyItemsOrOffScreenIsAnError) {
  test::Harness h;
  h.run([] {
    EXPECT_EQ(od_popup_menu("t", "", 1, 1, 1, 0), -1);
    // The box is 17 columns by 5 rows: from column 70 it would reach 86, and from row 23 it would
    // reach 27.
    EXPECT_EQ(od_popup_menu("t", kItems, 70, 1, 1, 0), -1);
    EXPECT_EQ(od_popup_menu("t", kItems, 1, 23, 1, 0), -1);
  });
}

TEST(EditStr, EditsTheFieldByItsFormatAndFlags) {
  struct Case {
    const char* format;
    const char* initial;
    // 0x04 keeps the initial text, 0x02 lets Tab and the arrows leave the field, and 0x20 lets ESC
    // cancel. With 0x100 a first typed character replaces the text, but after a cursor key it is
    // inserted: Left then x turns abc into abxc.
    unsigned flags;
    const char* keys;
    const char* result_text;
    int result;
  } cases[] = {
      {"*****", "", 0, "abc\r", "abc", EDIT_RETURN_ACCEPT},
      {"*****", "old", 0, "new\r", "new",
       EDIT_RETURN_ACCEPT},  // without 0x04 the field starts empty
      {"###", "", 0, "1a2\r", "12", EDIT_RETURN_ACCEPT},
      {"***", "", 0, "abcd\r", "abc", EDIT_RETURN_ACCEPT},
      {"*****", "hello", 0x04, "\b\bp\r", "help", EDIT_RETURN_ACCEPT},
      {"*****", "hello", 0x104, "x\r", "x", EDIT_RETURN_ACCEPT},
      {"*****", "abc", 0x104, "\x1b[Dx\r", "abxc", EDIT_RETURN_ACCEPT},
      {"*****", "abc", 0x04, "\x1b[H\x1b[3~\r", "bc", EDIT_RETURN_ACCEPT},
      {"*****", "hello", 0x24, "xy\x1b", "hello", EDIT_RETURN_CANCEL},
      {"*****", "hi", 0x04,
       "\x1b"
       "!\r",
       "hi!", EDIT_RETURN_ACCEPT},  // ESC ignored without 0x20
      {"***", "ab", 0x06, "c\x1b[A", "abc", EDIT_RETURN_PREVIOUS},
      {"***", "ab", 0x06, "\x1b[Z", "ab", EDIT_RETURN_PREVIOUS},
      {"***", "ab", 0x06, "\t", "ab", EDIT_RETURN_NEXT},
      {"***", "ab", 0x06, "\x1b[B", "ab", EDIT_RETURN_NEXT},
      {"***", "ab", 0x04, "\t\x1b[B\r", "ab", EDIT_RETURN_ACCEPT},  // no field mode: Tab ignored
      {"###", "250", 0x126, "7\r", "7", EDIT_RETURN_ACCEPT},
      {"##'-'##", "", 0, "1234\r", "12-34", EDIT_RETURN_ACCEPT},
      {"##'-'##", "12-34", 0x04, "\b\r", "12-3", EDIT_RETURN_ACCEPT},
  };
  for (const Case& c : cases) {
    test::Harness h;
    h.type(c.keys);
    char buffer[40];
    std::strcpy(buffer, c.initial);
    int result = 0;
    h.run([&] { result = od_edit_str(buffer, c.format, 5, 10, 0x0B, 0x70, ' ', c.flags); });
    const std::string label =
        std::string(c.format) + " / " + testing::PrintToString(std::string(c.keys));
    EXPECT_EQ(result, c.result) << label;
    EXPECT_STREQ(buffer, c.result_text) << label;
  }
}

TEST(EditStr, ShowsTheFieldHighlightedWhileEditingAndNormalAfter) {
  test::Harness h;
  peeked = &h;
  od_control.od_before_exit = peek_screen;
  h.hang_up_at(1000);
  char buffer[8] = "ab";
  h.run([&] { od_edit_str(buffer, "****", 3, 5, 0x0B, 0x70, '_', EDIT_FLAG_EDIT_STRING); });
  // The field starts in column 5, so substr(4) drops the four columns before it.
  EXPECT_EQ(peek_rows[3].substr(4), "ab__");
  EXPECT_EQ(peek_attrs[3][5], 0x70);
  EXPECT_EQ(peek_attrs[3][8], 0x70);

  h.new_session();
  h.type("\r");
  h.run([&] { od_edit_str(buffer, "****", 3, 5, 0x0B, 0x70, '_', EDIT_FLAG_EDIT_STRING); });
  // On leaving, the underscores become blanks and all four columns return to the normal colour.
  EXPECT_EQ(h.text_at(3, 5, 4), "ab  ");
  EXPECT_EQ(h.attr_at(3, 5), 0x0B);
  EXPECT_EQ(h.attr_at(3, 8), 0x0B);
}

}  // namespace
