// Screen pieces that the horse editor and the player editor share: the title frame, the notice
// boxes, the yes/no pop-up, moving between fields, and comparing names without regard to case.
#pragma once

#include <cstdint>
#include <string>

struct ODWindow;

namespace editor {

// Colours of the editors (DOS attribute bytes).
inline constexpr int kValueColour = 11;     // bright cyan on black
inline constexpr int kLabelColour = 15;     // white on black
inline constexpr int kFrameColour = 30;     // yellow on blue
inline constexpr int kTitleColour = 31;     // white on blue
inline constexpr int kEditingColour = 112;  // black on grey, the field being edited

// Every field is edited in field mode, from its present contents, ESC restoring it, and the first
// key typed replacing the contents.
inline constexpr unsigned kFieldFlags = 0x126;

// Nesting level given to every pop-up menu of the editors.
inline constexpr int kMenuLevel = 1;

// Clears the screen and draws the editor's title window with its two lines of commands. Returns the
// window (nullptr without ANSI graphics); the caller removes it when the editor is left.
ODWindow* draw_editor_frame(const char* title, const char* commands_1, const char* commands_2);

// A small box at left 24, top 8 with two lines, waiting for any key; for refusals and failed
// searches.
void show_notice(int right, const char* line_1, const char* line_2);

// A wider box for what the editor left undone while callers play: the first line says what, the
// reason follows (wrapped to the box, at most three lines), then "Press any key to continue".
void show_left_notice(const std::string& what, const std::string& why);

// The "^Yes|^No" pop-up; true only when Yes was chosen.
bool ask_yes(const char* question, int left, int top);

// The field after the one just edited, given how its edit ended (previous goes back),
// cycling 1..count.
int next_field(int field, int edit_result, int count);

// Whether od_edit_str's result leaves the field editor: ESC, or anything the kit reports that is
// not a move between fields, so that a failing editor never spins.
bool ends_field_editor(int edit_result);

bool names_equal_ignoring_case(const char* a, const char* b);

// Writes count blanks at (row, column) in the current colour.
void blank_at(int row, int column, int count);

}  // namespace editor
