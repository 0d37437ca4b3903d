// The od_* calls: each forwards to the current session (opening it on the first call) and converts
// the kit's 1-based coordinates once, in the screen or widget code it calls.
#include "door.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "menu_and_field.h"
#include "session.h"
#include "widgets.h"

// Output calls turn their arguments into writes, cursor moves or attribute changes on the current
// session's screen model, while keys, boxes, windows, menus and fields go to session methods or to
// functions that take the session. The calls keep no state of their own between them. od_control
// is the global defined here; PlayerHold::take reads its od_node when it records who holds a name.
ODControl od_control;

namespace {

// Looked up afresh on each call, because run_without_caller swaps the current session and a kept
// reference would still point at the old one.
door::Screen& screen() {
  return door::session().screen();
}

}  // namespace

void od_init() {
  door::session();
}
void od_exit(int errorlevel, bool /*term_call*/) {
  door::exit_program(errorlevel);
}
// PlayerHold::take calls this between tries at a busy lock, so the session is still flushed and
// serviced during the wait.
void od_kernel() {
  door::Session& s = door::session();
  s.flush();
  s.service();
}
void od_sleep(std::int32_t milliseconds) {
  door::session().sleep_ms(milliseconds);
}
void od_set_statusline(int /*setting*/) {
  door::session();
}  // there is no local status line

void od_clr_scr() {
  screen().clear();
}
void od_disp_emu(const char* text, bool /*remote_echo*/) {
  if (text != nullptr) {
    screen().write(text);
  }
}

void od_printf(const char* format, ...) {
  if (format == nullptr) {
    return;
  }
  char small[512];
  va_list args;
  va_start(args, format);
  // The first vsnprintf uses up args, so a second pass over long text needs its own copy.
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) {
    va_end(again);
    return;
  }
  // n leaves out the terminating NUL: 511 characters still fit in small, while 512 need 513 bytes
  // and take the other branch.
  if (static_cast<std::size_t>(n) < sizeof small) {
    screen().write(std::string_view(small, static_cast<std::size_t>(n)));
  } else {
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(big.data(), big.size(), format, again);
    // Drops the NUL that vsnprintf needed room for, so that it is not written to the screen.
    big.pop_back();
    screen().write(big);
  }
  va_end(again);
}

void od_disp_str(const char* text) {
  if (text != nullptr) {
    screen().write(text);
  }
}
void od_putch(char ch) {
  screen().write(std::string_view(&ch, 1));
}
void od_repeat(char ch, std::uint8_t count) {
  if (count > 0) {
    screen().write(std::string(count, ch));
  }
}
void od_set_cursor(int row, int column) {
  screen().set_cursor(row - 1, column - 1);
}
void od_clr_line() {
  screen().clear_to_end_of_line();
}
void od_set_attrib(int attribute) {
  screen().set_attr(static_cast<std::uint8_t>(attribute));
}
void od_set_color(int foreground, int background) {
  // Foreground 14 on background 1 gives 0x1E. A background of 8 or more sets bit 7, which the
  // renderer treats apart from the background bits 0x70.
  screen().set_attr(static_cast<std::uint8_t>(((background & 0x0F) << 4) | (foreground & 0x0F)));
}
void od_draw_box(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom) {
  door::draw_box(door::session(), left, top, right, bottom);
}
ODWindow* od_window_create(int left, int top, int right, int bottom, const char* title,
                           std::uint8_t border_col, std::uint8_t title_col, std::uint8_t inside_col,
                           int /*reserved*/) {
  return door::window_create(door::session(), left, top, right, bottom, title, border_col,
                             title_col, inside_col);
}
bool od_window_remove(ODWindow* window) {
  return door::window_remove(door::session(), window);
}
bool od_send_file(const char* name) {
  return door::send_file(door::session(), name);
}

char od_get_key(bool wait) {
  return door::session().get_char(wait);
}
char od_get_answer(const char* choices) {
  return door::get_answer(door::session(), choices);
}
void od_clear_keybuffer() {
  door::session().clear_keys();
}

int od_popup_menu(const char* title, const char* items, int left, int top, int /*level*/,
                  unsigned flags) {
  return door::popup_menu(door::session(), title, items, left, top, flags);
}
int od_edit_str(char* buffer, const char* format, int row, int column, std::uint8_t normal_colour,
                std::uint8_t highlight_colour, char blank, unsigned flags) {
  return door::edit_str(door::session(), buffer, format, row, column, normal_colour,
                        highlight_colour, blank, flags);
}
