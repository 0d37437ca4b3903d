// Stand-in for the door kit while it is being built: every call does nothing, so that the rest links.
#include "door.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

// Defines the shared od_control record and gives the session, screen, input, clock and log calls
// bodies that return fixed results. No call reads or changes od_control, so whatever a program
// stores there stays as it left it, and callers get the same answer however often they ask.
ODControl od_control;

void od_init() {}
void od_exit(int errorlevel, bool term_call) {}
void od_kernel() {}
void od_sleep(std::int32_t milliseconds) {}
void od_set_statusline(int setting) {}
void od_clr_scr() {}
void od_disp_emu(const char* text, bool remote_echo) {}
void od_printf(const char* format, ...) {}
void od_disp_str(const char* text) {}
void od_putch(char ch) {}
void od_repeat(char ch, std::uint8_t count) {}
void od_set_cursor(int row, int column) {}
void od_clr_line() {}
void od_set_attrib(int attribute) {}
void od_set_color(int foreground, int background) {}
void od_draw_box(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom) {}
ODWindow* od_window_create(int left, int top, int right, int bottom, const char* title,
                           std::uint8_t border_col, std::uint8_t title_col, std::uint8_t inside_col,
                           int reserved) { return nullptr; }
bool od_window_remove(ODWindow* window) { return true; }
bool od_send_file(const char* name) { return false; }
// Returns 0 even when wait is true, so a loop that waits here for a key spins without pause.
char od_get_key(bool wait) { return 0; }
// The first listed choice is the answer; an empty list yields its terminating NUL.
char od_get_answer(const char* choices) { return choices[0]; }
void od_clear_keybuffer() {}
int od_popup_menu(const char* title, const char* items, int left, int top, int level, unsigned flags) {
  return 0;
}
// 2 is EDIT_RETURN_ACCEPT: the buffer counts as accepted with its contents untouched.
int od_edit_str(char* buffer, const char* format, int row, int column, std::uint8_t normal_colour,
                std::uint8_t highlight_colour, char blank, unsigned flags) { return 2; }

namespace door {
std::int64_t calendar_now_s() { return 0; }
std::int64_t monotonic_now_ms() { return 0; }
LocalTime to_local(std::int64_t calendar_s) { return {}; }
std::int64_t from_local(const LocalTime& local) { return 0; }
std::size_t format_local(char* out, std::size_t size, const char* format, std::int64_t calendar_s) {
  // The size test keeps the terminator out of a zero-length buffer.
  if (size > 0) out[0] = 0;
  return 0;
}
void log_line(const char* text) {}
}  // namespace door
