// Player login: player.dat holds a header record and then one 57-byte record per player. The caller
// is found by his exact name (letter case counts) from record 1 on, or appended as a new player,
// both under one exclusive hold: two nodes adding players at once get different record numbers,
// and nodes logging the same new caller in at once share the one record the first of them added.
//
// One session per player: before player.dat is read, the session takes the hold on the caller's
// stored name (door.h) and keeps it until its last save is done. A second login of the same
// player, on any node, waits a few seconds for the first session to end; if it does not, the
// caller is told so and the session ends with nothing read or written, so that the first
// session's saves stay the only ones.
#include "store/player_file.h"

#include <cstring>
#include <string>

#include "common/timing.h"
#include "door.h"
#include "store/player_journal.h"
#include "store/player_renumbering.h"
#include "store/record_files.h"
#include "store/shared_file.h"
#include "store/state.h"

namespace game {

namespace {

constexpr std::int64_t kSecondSessionWaitMs = 5000;

// The session that holds the name, for the log; "" when it cannot be told.
std::string holder_text(const char* name) {
  for (const door::PlayerOnline& holder : door::players_online()) {
    if (holder.name == name) {
      char since[16];
      door::format_local(since, sizeof since, "%H:%M", holder.since_s);
      return " (node " + std::to_string(holder.node) + " since " + since + ")";
    }
  }
  return "";
}

// Tells the caller he is playing elsewhere and ends the session, changing nothing.
void refuse_second_session(const char* name) {
  door::log_line(
      (std::string("Second session for ") + name + " refused: already playing" + holder_text(name))
          .c_str());
  ODWindow* window = od_window_create(15, 10, 65, 13, nullptr, 0x4F, 0x4F, 0x4F, 0);
  od_set_attrib(0x4F);
  od_set_cursor(11, 17);
  od_printf("You are already at the track on another node;");
  od_set_cursor(12, 17);
  od_printf("try again in a few minutes.");
  od_set_attrib(0x4E);
  od_set_cursor(13, 32);
  od_printf("[Press Any Key!]");
  TimedWait(10.0, TRUE);
  if (window != nullptr) {
    od_window_remove(window);
  }
  // Nothing of this session is saved on the way out: it never read the player or his day.
  od_control.od_before_exit = nullptr;
  od_exit(0, FALSE);
}

}  // namespace

int ProcessPlayerDat() {
  record_number = 0;
  PlayerData newcomer{};
  std::memcpy(newcomer.Name, od_control.user_name,
              strnlen(od_control.user_name, sizeof newcomer.Name - 1));
  door::FileFault why = door::FileFault::None;
  switch (door::hold_player_for_session(newcomer.Name, kSecondSessionWaitMs, &why)) {
    case door::HoldResult::Held:
      break;
    case door::HoldResult::Busy:
      refuse_second_session(newcomer.Name);
      return 0;
    case door::HoldResult::Failed: {
      const std::string path =
          std::string(door::kHoldDirectory) + "/" + door::hold_file_name(newcomer.Name);
      od_control.od_before_exit = nullptr;
      FileError(5, path.c_str(), "ProcessPlayerDat", why);
      return 0;
    }
  }
  ensure_player_file();
  door::LocalTime long_ago;
  long_ago.year = 1996;
  long_ago.month = 1;
  long_ago.day = 1;
  newcomer.LastTimePlayed = file_from_calendar(door::from_local(long_ago));
  bool found = false;
  recover_player_journal(kSeveralPlayers);  // a change of several players first: it may move him
  // A sort broken off is completed before he is looked up: it may move him and his files.
  record_number = find_or_add_player(
      newcomer, &found, [](HeldFile& players) { return finish_player_renumbering(players); });
  door::note_session_record(newcomer.Name, record_number);
  recover_player_journal(record_number);  // his record and files whole before they are read
  if (found) {
    LoadPlayerRecord(&PDat, &record_number);
  } else {
    PDat = newcomer;
  }
  return 0;
}

}  // namespace game
