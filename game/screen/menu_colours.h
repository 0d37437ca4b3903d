// The pop-up menus' colours, one set for the game and the editors: bright white and yellow on
// blue, the chosen item black and light blue on cyan.
#pragma once

#include "door.h"

namespace game {

// Puts the colours into od_control; the game and the editor menu call it before their first menu.
inline void use_menu_colours() {
  od_control.od_menu_title_col = 0x1F;
  od_control.od_menu_border_col = 0x1E;
  od_control.od_menu_text_col = 0x1E;
  od_control.od_menu_key_col = 0x1F;
  od_control.od_menu_highlight_col = 0x30;
  od_control.od_menu_highkey_col = 0x39;
}

}  // namespace game
