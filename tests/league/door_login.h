// A caller's login at a board's door, for the league tests: the game's own login, weekly reset
// and day stamp, run in the test harness on a copy of the board's files.
#pragma once

#include <cstdint>
#include <string>

#include "league_fixture.h"

namespace league_test {

// name logs in at board's door at now_s: the login finds him, the weekly reset runs (recording
// his closing figure when a league is set up) and his LastTimePlayed becomes now_s, as the door's
// start does; player.dat and league.closing then go back to the board.
void log_in(const Board& board, const std::string& name, std::int64_t now_s);

}  // namespace league_test
