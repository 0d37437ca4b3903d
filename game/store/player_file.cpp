// Player login: player.dat holds a header record and then one 57-byte record per player. The caller
// is found by his exact name (letter case counts) from record 1 on, or appended as a new player,
// both under one exclusive hold: two nodes adding players at once get different record numbers,
// and nodes logging the same new caller in at once share the one record the first of them added.
#include "store/player_file.h"

#include <cstring>

#include "door.h"
#include "store/player_journal.h"
#include "store/record_files.h"
#include "store/state.h"

namespace game {

int ProcessPlayerDat() {
  ensure_player_file();
  PlayerData newcomer{};
  std::memcpy(newcomer.Name, od_control.user_name,
              strnlen(od_control.user_name, sizeof newcomer.Name - 1));
  door::LocalTime long_ago;
  long_ago.year = 1996;
  long_ago.month = 1;
  long_ago.day = 1;
  newcomer.LastTimePlayed = file_from_calendar(door::from_local(long_ago));
  bool found = false;
  recover_player_journal(kSeveralPlayers);  // a change of several players first: it may move him
  record_number = find_or_add_player(newcomer, &found);
  recover_player_journal(record_number);  // his record and files whole before they are read
  if (found) {
    LoadPlayerRecord(&PDat, &record_number);
  } else {
    PDat = newcomer;
  }
  return 0;
}

}  // namespace game
