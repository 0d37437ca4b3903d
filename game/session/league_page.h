// The league's pages at the end of the closing screen, one for each league the board is in: the
// week's top ten across the league's boards and the caller's own place, with last week's winner;
// or, while this week has no standings yet, last week's final top ten. Shown only when league.cfg
// (or league-NAME.cfg) is in the door's directory and its DoorDir holds a league.dat (or
// league-NAME.dat) with standings of this week or last; otherwise nothing is shown.
#pragma once

namespace game {

// Called by the closing screen after the board's own high-roller list. Without a league config it
// does nothing at all; a league whose files show nothing adds one line to the door's log.
void ShowLeaguePage();

}  // namespace game
