// The league's page at the end of the closing screen: the week's top ten across the league's
// boards and the caller's own place. Shown only when league.cfg is in the door's directory and its
// DoorDir holds a league.dat of the current week; otherwise nothing is shown.
#pragma once

namespace game {

// Called by the closing screen after the board's own high-roller list. Without league.cfg it does
// nothing at all; a missing, stale or damaged league.dat adds one line to the door's log.
void ShowLeaguePage();

}  // namespace game
