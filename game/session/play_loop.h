// The play loop: race by race through the player's day, with the race screen's menu keys in the
// betting phase.
#pragma once

namespace game {

void playloop();      // the session's main loop; ends with the closing screen
char QuitFunction();  // asks to confirm quitting; 1 = yes

}  // namespace game
