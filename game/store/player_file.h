// Player login: finds the caller in player.dat by exact name or appends him as a new player.
#pragma once

namespace game {

int ProcessPlayerDat();  // on return PDat holds the caller's record and record_number its number

}  // namespace game
