// The editor menu: a warning not to edit while the door is in use, and a pop-up menu of the horse
// editor, the player editor and Exit. The menu needs ANSI or AVATAR graphics; without them it says
// so and ends editor mode instead of asking again and again.
#include "editor_menu.h"

#include "door.h"
#include "horse_editor.h"
#include "player_editor.h"
#include "screen/menu_colours.h"

namespace editor {

namespace {

void draw_warning() {
  od_clr_scr();
  od_set_attrib(79);
  od_draw_box(15, 9, 65, 15);
  od_set_attrib(78);
  od_set_cursor(10, (65 - 15 - 8) / 2 + 15);
  od_disp_str("WARNING!");
  od_set_attrib(79);
  constexpr const char* kLines[] = {
      "DO NOT RUN the Player Editor or the Horse Editor",
      "if this door is in use by someone playing the",
      "game.  Doing so could cause a loss of data, or",
      "corruption of the player and/or horse database.",
  };
  int row = 11;
  for (const char* line : kLines) {
    od_set_cursor(row++, 16);
    od_disp_str(line);
  }
}

void say_menu_unavailable() {
  od_set_attrib(15);
  od_set_cursor(17, 16);
  od_disp_str("The editor menu needs ANSI or AVATAR graphics.");
  od_set_cursor(18, 16);
  od_disp_str("Press any key to leave the editor.");
  od_get_key(TRUE);
}

}  // namespace

void trot_editor() {
  game::use_menu_colours();
  for (;;) {
    draw_warning();
    const int choice =
        od_popup_menu("Trottarine System Editor", "^Horse Editor|^Player Editor|E^xit", 1, 1, 1,
                      MENU_ALLOW_CANCEL);
    if (choice == 1) {
      HorseFile();
    } else if (choice == 2) {
      PlayerFile();
    } else {
      if (choice < 0) {
        say_menu_unavailable();
      }
      return;
    }
  }
}

}  // namespace editor
