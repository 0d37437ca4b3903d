// Player login: player.dat holds a header record and then one 57-byte record per player. The caller
// is found by his exact name (letter case counts) from record 1 on, or appended as a new player
// under one exclusive hold, so two nodes adding players at once get different record numbers.
#include "store/player_file.h"

#include <cstring>

#include "door.h"
#include "store/record_files.h"
#include "store/state.h"

namespace game {

int ProcessPlayerDat() {
  ensure_player_file();
  const std::uint32_t found = find_player_named(od_control.user_name);
  if (found != 0) {
    record_number = found;
    LoadPlayerRecord(&PDat, &record_number);
    return 0;
  }
  PDat = PlayerData{};
  std::memcpy(PDat.Name, od_control.user_name, strnlen(od_control.user_name, sizeof PDat.Name - 1));
  door::LocalTime long_ago;
  long_ago.year = 1996;
  long_ago.month = 1;
  long_ago.day = 1;
  PDat.LastTimePlayed = file_from_calendar(door::from_local(long_ago));
  record_number = append_player(PDat);
  return 0;
}

}  // namespace game
