// Screen pieces shared by the horse and player editors.
#include "editor_screen.h"

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "door.h"

namespace editor {

ODWindow* draw_editor_frame(const char* title, const char* commands_1, const char* commands_2) {
  od_set_attrib(kLabelColour);
  od_clr_scr();
  // Created after the clear, so removing this window puts back blank cells, not the screen that
  // preceded the editor.
  ODWindow* frame =
      od_window_create(1, 1, 80, 4, title, kFrameColour, kTitleColour, kFrameColour, 0);
  od_set_attrib(kFrameColour);
  od_set_cursor(2, 3);
  od_disp_str(commands_1);
  od_set_cursor(3, 3);
  od_disp_str(commands_2);
  return frame;
}

void show_notice(int right, const char* line_1, const char* line_2) {
  ODWindow* box =
      od_window_create(24, 8, right, 11, nullptr, kFrameColour, kTitleColour, kFrameColour, 0);
  od_set_attrib(kFrameColour);
  od_set_cursor(9, 26);
  od_disp_str(line_1);
  od_set_cursor(10, 26);
  od_disp_str(line_2);
  od_get_key(TRUE);
  // Without a window the text still shows and waits for a key, but nothing restores the cells it
  // overwrote.
  if (box != nullptr) {
    od_window_remove(box);
  }
}

void show_left_notice(const std::string& what, const std::string& why) {
  constexpr std::size_t kWidth = 66;
  constexpr std::size_t kMostLines = 3;
  std::vector<std::string> lines{what};
  std::string rest = why;
  // lines already holds what, so this admits three lines of why; any remainder is dropped.
  while (!rest.empty() && lines.size() <= kMostLines) {
    // A blank at index 66 still counts, since the 66 characters before it exactly fill a line.
    std::size_t cut = rest.size() <= kWidth ? rest.size() : rest.rfind(' ', kWidth);
    // With no blank to break at, or only a leading one, cut mid-word; a cut of 0 would never
    // shorten rest.
    cut = cut == std::string::npos || cut == 0 ? kWidth : cut;
    lines.push_back(rest.substr(0, cut));
    rest = rest.substr(cut < rest.size() && rest[cut] == ' ' ? cut + 1 : cut);
  }
  lines.emplace_back("Press any key to continue");
  const int top = 8;
  // Five lines give bottom 14: text on rows 9 to 13, borders on 8 and 14.
  const int bottom = top + static_cast<int>(lines.size()) + 1;
  ODWindow* box =
      od_window_create(6, top, 75, bottom, nullptr, kFrameColour, kTitleColour, kFrameColour, 0);
  od_set_attrib(kFrameColour);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    od_set_cursor(top + 1 + static_cast<int>(k), 8);
    // what is never wrapped, so the precision keeps it inside the right border.
    od_printf("%.66s", lines[k].c_str());
  }
  od_get_key(TRUE);
  if (box != nullptr) {
    od_window_remove(box);
  }
}

bool ask_yes(const char* question, int left, int top) {
  // Any other result, including a negative one when no menu can be shown, counts as No.
  return od_popup_menu(question, "^Yes|^No", left, top, kMenuLevel, 0) == 1;
}

int next_field(int field, int edit_result, int count) {
  // Fields count from 1: with count 8, previous from 1 gives 8 and next from 8 gives 1.
  if (edit_result == EDIT_RETURN_PREVIOUS) {
    return field == 1 ? count : field - 1;
  }
  return field == count ? 1 : field + 1;
}

bool ends_field_editor(int edit_result) {
  return edit_result != EDIT_RETURN_ACCEPT && edit_result != EDIT_RETURN_PREVIOUS &&
         edit_result != EDIT_RETURN_NEXT;
}

bool names_equal_ignoring_case(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (std::toupper(static_cast<unsigned char>(*a)) !=
        std::toupper(static_cast<unsigned char>(*b))) {
      return false;
    }
  }
  // Equal only if both ended together; "Star" against "Starlight" compares the terminator with
  // 'l'.
  return *a == *b;
}

void blank_at(int row, int column, int count) {
  od_set_cursor(row, column);
  // The count is narrowed to eight bits, so callers must stay within 0 to 255.
  od_repeat(' ', static_cast<std::uint8_t>(count));
}

}  // namespace editor
