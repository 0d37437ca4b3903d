// The pop-up menu and the one-line field editor of the od_* calls, drawn on the screen model and
// driven by decoded keys. Coordinates come as the od_* calls take them (from 1).
#pragma once

#include <cstdint>

#include "session.h"

namespace door {

// od_popup_menu: the 1-based item chosen, 0 on ESC when flags allow it, -1 on error.
int popup_menu(Session& s, const char* title, const char* items, int left, int top, unsigned flags);
// od_edit_str on buffer with format; returns one of the EDIT_RETURN_* values.
int edit_str(Session& s, char* buffer, const char* format, int row, int column,
             std::uint8_t normal_colour, std::uint8_t highlight_colour, char blank, unsigned flags);

}  // namespace door
