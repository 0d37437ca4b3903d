// The player editor, and its file work apart from its screen.
#pragma once

#include <cstdint>

namespace editor {

void PlayerFile();  // the player editor until Quit

// Whether one of the players 1 .. max_index - 1 of player.dat is named name, case ignored.
bool player_name_stored(const char* name, std::int32_t max_index);

}  // namespace editor
