// The pop-up menu and the one-line field editor, both drawn on the screen model and driven by
// decoded keys (arrows, Home, End, Delete and Shift-Tab reach them; od_get_key never sees those).
#include "menu_and_field.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "widgets.h"

namespace door {
namespace {

// One parsed menu entry. An item without a marked key keeps hot_index at -1 and hot_key at 0, so
// nothing is highlighted in it and only the bar can reach it.
struct MenuItem {
  std::string text;
  int hot_index = -1;  // position of the hot key in text
  char hot_key = 0;    // upper case
};

// Splits items at '|' and takes '^' as marking the next character as the hot key. "Sa^ve|^Quit"
// gives "Save" with hot_index 2 and key 'V', then "Quit" with hot_index 0 and key 'Q'. The string
// must not be null; an empty one gives a single empty item.
std::vector<MenuItem> parse_menu(const char* items) {
  std::vector<MenuItem> parsed(1);
  for (const char* p = items; *p != 0; ++p) {
    if (*p == '|') {
      // A '^' at the end of the string or right before '|' fails this test and is kept as text, so
      // hot_index always has a character to point at.
      parsed.emplace_back();
    } else if (*p == '^' && p[1] != 0 && p[1] != '|') {
      MenuItem& item = parsed.back();
      item.hot_index = static_cast<int>(item.text.size());
      item.hot_key = static_cast<char>(std::toupper(static_cast<unsigned char>(p[1])));
    } else {
      parsed.back().text.push_back(*p);
    }
  }
  return parsed;
}

// Draws one row inside the border: the whole line first, then the hot key over it in its own
// colour. r is the window's frame in 0-based screen coordinates.
void draw_menu_item(Screen& screen, const Rect& r, const MenuItem& item, int index,
                    bool is_selected, int inner_width) {
  const std::uint8_t text_col =
      is_selected ? od_control.od_menu_highlight_col : od_control.od_menu_text_col;
  const std::uint8_t key_col =
      is_selected ? od_control.od_menu_highkey_col : od_control.od_menu_key_col;
  std::string line = " " + item.text;
  // Padding to the full inner width makes the highlight reach both borders and repaints the whole
  // row when the bar leaves.
  line.resize(static_cast<std::size_t>(inner_width), ' ');
  const int row = r.top + 1 + index;
  screen.put_text_at(row, r.left + 1, line, text_col);
  if (item.hot_index >= 0) {
    // The offset is 2 because the border takes one column and the leading blank another.
    screen.put_text_at(row, r.left + 2 + item.hot_index,
                       std::string(1, item.text[static_cast<std::size_t>(item.hot_index)]),
                       key_col);
  }
}

}  // namespace

namespace {

// Where the bar goes for a movement key, or -1 when the key does not move it.
int moved_bar(const Key& key, int selected, int count) {
  switch (key.code) {
    case KeyCode::Up:
      // Adding count before the modulo keeps the value from going negative: from item 0 of 3, Up
      // gives (0 + 3 - 1) % 3 = 2, the last item.
      return (selected + count - 1) % count;
    case KeyCode::Down:
      return (selected + 1) % count;
    case KeyCode::Home:
      return 0;
    case KeyCode::End:
      return count - 1;
    default:
      return -1;
  }
}

// The menu's result for a character key: 1-based item, 0 cancelled, -1 nothing chosen.
int chosen_by(char ch, int selected, const std::vector<MenuItem>& menu, unsigned flags,
              bool has_carrier) {
  if (ch == '\r') {
    return selected + 1;
  }
  if (ch == 27) {
    return (flags & MENU_ALLOW_CANCEL) != 0 ? 0 : -1;
  }
  if (ch == 0) {
    return has_carrier ? -1 : 0;  // only while exiting
  }
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  for (std::size_t i = 0; i < menu.size(); ++i) {
    // Items without a hot key hold 0, which cannot match because ch 0 has returned above. When two
    // items share a key, the first one wins.
    if (menu[i].hot_key == upper) {
      return static_cast<int>(i) + 1;
    }
  }
  return -1;
}

}  // namespace

int popup_menu(Session& s, const char* title, const char* items, int left, int top,
               unsigned flags) {
  if (items == nullptr || *items == 0) {
    return -1;
  }
  const std::vector<MenuItem> menu = parse_menu(items);
  const int count = static_cast<int>(menu.size());
  std::size_t widest = title != nullptr ? std::strlen(title) + 2 : 0;
  for (const MenuItem& item : menu) {
    // One blank on each side of the text; the title gets the same allowance.
    widest = std::max(widest, item.text.size() + 2);
  }
  const int inner = static_cast<int>(widest);
  ODWindow* window = window_create(s, left, top, left + inner + 1, top + count + 1, title,
                                   od_control.od_menu_border_col, od_control.od_menu_title_col,
                                   od_control.od_menu_text_col);
  if (window == nullptr) {
    return -1;
  }
  // Should the session end while the menu waits, the window still goes (the exit path unwinds).
  struct WindowGuard {
    Session& session;
    ODWindow* window;
    ~WindowGuard() { window_remove(session, window); }
  } guard{s, window};
  Screen& screen = s.screen();
  const int saved_row = screen.cursor_row(), saved_col = screen.cursor_col();
  // The window call takes 1-based corners, while drawing is 0-based. With left 10 and inner 8 the
  // window covers columns 10 to 19, so r runs from 9 to 18 and the items fill 10 to 17.
  const Rect r{left - 1, top - 1, left + inner, top + count};
  int selected = 0;
  for (int i = 0; i < count; ++i) {
    draw_menu_item(screen, r, menu[i], i, i == selected, inner);
  }
  int result = -1;
  // Only -1 keeps the menu open; 0 (cancelled) and the 1-based item numbers both end the loop.
  while (result < 0) {
    screen.set_cursor(r.top + 1 + selected, r.left + 1);
    const Key key = s.wait_key();
    const int moved = moved_bar(key, selected, count);
    // Only the two rows that change are redrawn. With a single item the bar has nowhere to go, and
    // the key does nothing.
    if (moved >= 0 && moved != selected) {
      draw_menu_item(screen, r, menu[selected], selected, false, inner);
      draw_menu_item(screen, r, menu[moved], moved, true, inner);
      selected = moved;
    } else if (key.code == KeyCode::Char) {
      result = chosen_by(key.ch, selected, menu, flags, s.transport().has_carrier());
    }
  }
  screen.set_cursor(saved_row, saved_col);
  return result;
}

namespace {

enum class Slot : std::uint8_t { Any, Digit, Literal };

struct FieldSlot {
  Slot kind;
  char literal = 0;
};

// Turns the format into one slot per screen column: '*' takes any printable character, '#' a
// digit, and quoted text becomes literals. Other characters outside quotes, spaces included, are
// ignored. "##'-'##" gives five slots: two digits, a literal '-', two digits.
std::vector<FieldSlot> parse_format(const char* format) {
  std::vector<FieldSlot> slots;
  bool in_quote = false;
  for (const char* p = format; *p != 0; ++p) {
    if (*p == '\'') {
      in_quote = !in_quote;
    } else if (in_quote) {
      slots.push_back({Slot::Literal, *p});
    } else if (*p == '*') {
      slots.push_back({Slot::Any});
    } else if (*p == '#') {
      slots.push_back({Slot::Digit});
    }
  }
  return slots;
}

bool fits(Slot kind, char ch) {
  const auto u = static_cast<unsigned char>(ch);
  if (kind == Slot::Digit) {
    return std::isdigit(u) != 0;
  }
  // Bytes from 128 up pass too, so extended characters can be typed; the unsigned cast keeps them
  // from looking negative.
  return u >= 32 && u != 127;
}

// The field's typed characters, laid out over its slots (literals in between).
class Field {
 public:
  explicit Field(std::vector<FieldSlot> slots) : slots_(std::move(slots)) {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      if (slots_[i].kind != Slot::Literal) {
        inputs_.push_back(i);
      }
    }
  }
  std::size_t capacity() const { return inputs_.size(); }
  const std::string& text() const { return text_; }
  std::size_t cursor() const { return pos_; }
  // Takes the buffer's contents, skipping literal characters that stand in their slots.
  void load(const char* buffer) {
    text_.clear();
    pos_ = 0;
    std::size_t slot = 0;
    // Buffer and slots advance together, so "12-34" loaded into "##'-'##" leaves "1234" in text_.
    // Loading stops at the first character that does not fit its slot, and the rest is not taken.
    for (const char* p = buffer; *p != 0 && slot < slots_.size(); ++p, ++slot) {
      if (slots_[slot].kind == Slot::Literal) {
        continue;
      }
      if (!fits(slots_[slot].kind, *p)) {
        break;
      }
      text_.push_back(*p);
    }
    pos_ = text_.size();
  }
  // An editing key: a character (the first one may replace the contents), movement or deletion.
  void edit(const Key& key, bool replaces_contents) {
    switch (key.code) {
      case KeyCode::Char:
        type(key.ch, replaces_contents);
        break;
      case KeyCode::Left:
        // pos_ is unsigned, so stepping left of 0 would wrap round to a huge index.
        pos_ -= pos_ > 0 ? 1 : 0;
        break;
      case KeyCode::Right:
        pos_ += pos_ < text_.size() ? 1 : 0;
        break;
      case KeyCode::Home:
        pos_ = 0;
        break;
      case KeyCode::End:
        pos_ = text_.size();
        break;
      case KeyCode::Delete:
        if (pos_ < text_.size()) {
          text_.erase(pos_, 1);
        }
        break;
      default:
        break;
    }
  }
  // Stops once the typed text is used up, so no literal trails it: with "##'-'##", "12" is stored
  // as "12" and "123" as "12-3".
  std::string stored() const {  // the text as written back, with literals in place
    std::string out;
    std::size_t used = 0;
    for (std::size_t i = 0; i < slots_.size() && used < text_.size(); ++i) {
      out.push_back(slots_[i].kind == Slot::Literal ? slots_[i].literal : text_[used++]);
    }
    return out;
  }
  void type(char ch, bool replaces_contents) {
    if (ch == 8) {
      if (pos_ > 0) {
        text_.erase(--pos_, 1);
      }
      return;
    }
    if (static_cast<unsigned char>(ch) < 32 || ch == 127) {
      return;
    }
    if (replaces_contents) {
      text_.clear();
      pos_ = 0;
    }
    // The size test must come first: pos_ never exceeds text_.size(), so it guarantees that
    // inputs_[pos_] exists.
    if (text_.size() < capacity() && fits(slots_[inputs_[pos_]].kind, ch)) {
      text_.insert(pos_++, 1, ch);
    }
  }
  void draw(Screen& screen, int row, int col, std::uint8_t attr, char blank) const {
    std::size_t used = 0;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      char ch = blank;
      if (slots_[i].kind == Slot::Literal) {
        ch = slots_[i].literal;
      } else if (used < text_.size()) {
        ch = text_[used++];
      }
      screen.put_text_at(row, col + static_cast<int>(i), std::string(1, ch), attr);
    }
  }
  // Column of a cursor position, stepping over literals: in "##'-'##" position 2 lands on column
  // 3. In a full field the end position gives the column just past the last slot.
  int screen_offset(std::size_t pos) const {
    return pos < inputs_.size() ? static_cast<int>(inputs_[pos]) : static_cast<int>(slots_.size());
  }

 private:
  std::vector<FieldSlot> slots_;
  // Indexes into slots_ of the slots that take typing; "##'-'##" gives 0, 1, 3, 4.
  std::vector<std::size_t> inputs_;
  // Typed characters only, without literals; pos_ is an index into this string, not a column.
  std::string text_;
  std::size_t pos_ = 0;
};

}  // namespace

namespace {

// The result a key ends the field with, or 0 when it is an editing key.
int ending_of(const Key& key, unsigned flags, bool has_carrier) {
  const bool is_field_mode = (flags & EDIT_FLAG_FIELD_MODE) != 0;
  if (key.code == KeyCode::Char) {
    if (key.ch == '\r') {
      return EDIT_RETURN_ACCEPT;
    }
    if (key.ch == 27 && (flags & EDIT_FLAG_ALLOW_CANCEL) != 0) {
      return EDIT_RETURN_CANCEL;
    }
    if (key.ch == 0 && !has_carrier) {
      return EDIT_RETURN_CANCEL;  // only while exiting
    }
    if (key.ch == '\t' && is_field_mode) {
      return EDIT_RETURN_NEXT;
    }
    // ESC without the cancel flag and Tab outside field mode also end up here; type() then
    // discards them as control characters.
    return 0;
  }
  if (is_field_mode && (key.code == KeyCode::Up || key.code == KeyCode::ShiftTab)) {
    return EDIT_RETURN_PREVIOUS;
  }
  if (is_field_mode && key.code == KeyCode::Down) {
    return EDIT_RETURN_NEXT;
  }
  return 0;
}

}  // namespace

// Runs the field until a key ends it and returns that key's EDIT_RETURN_ value. buffer must hold a
// terminated string even without EDIT_FLAG_EDIT_STRING, and have room for one character per slot
// plus the terminator.
int edit_str(Session& s, char* buffer, const char* format, int row, int column,
             std::uint8_t normal_colour, std::uint8_t highlight_colour, char blank,
             unsigned flags) {
  if (buffer == nullptr || format == nullptr) {
    return EDIT_RETURN_CANCEL;
  }
  Field field(parse_format(format));
  if (field.capacity() == 0) {
    return EDIT_RETURN_CANCEL;
  }
  const std::string original(buffer);
  if ((flags & EDIT_FLAG_EDIT_STRING) != 0) {
    field.load(buffer);
  }
  Screen& screen = s.screen();
  const int r = row - 1, c = column - 1;
  bool is_first_key = (flags & EDIT_FLAG_AUTO_DELETE) != 0;
  int result = 0;
  while (result == 0) {
    field.draw(screen, r, c, highlight_colour, blank);
    screen.set_cursor(r, c + field.screen_offset(field.cursor()));
    const Key key = s.wait_key();
    result = ending_of(key, flags, s.transport().has_carrier());
    if (result == 0) {
      field.edit(key, is_first_key);
    }
    // Any first key uses up the replacement, so moving the cursor first keeps the old contents.
    is_first_key = false;
  }
  if (result == EDIT_RETURN_CANCEL) {
    field.load(original.c_str());
  }
  // Cancelling writes back the saved copy rather than field.stored(), because load() may have cut
  // off characters that do not fit the format.
  const std::string stored = result == EDIT_RETURN_CANCEL ? original : field.stored();
  std::memcpy(buffer, stored.c_str(), stored.size() + 1);
  field.draw(screen, r, c, normal_colour, ' ');
  screen.set_cursor(r, c + field.screen_offset(field.text().size()));
  return result;
}

}  // namespace door
