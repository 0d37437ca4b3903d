// The kit's interactive pieces, drawn on the screen model: boxes, windows that save and restore
// what lies under them, the answer prompt and text files (the pop-up menu and the field editor are
// menu_and_field.h).
// Coordinates come as the od_* calls take them (from 1); each function converts once.
#pragma once

#include <cstdint>
#include <vector>

#include "screen.h"
#include "session.h"
#include "window.h"

namespace door {

void draw_box(Session& s, int left, int top, int right, int bottom);
ODWindow* window_create(Session& s, int left, int top, int right, int bottom, const char* title,
                        std::uint8_t border_col, std::uint8_t title_col, std::uint8_t inside_col);
bool window_remove(Session& s, ODWindow* window);
char get_answer(Session& s, const char* choices);
bool send_file(Session& s, const char* name);

}  // namespace door
