// The login of door_login.h in the harness.
#include "door_login.h"

#include "store/day.h"
#include "store/player_file.h"
#include "store/record_files.h"
#include "store/state.h"
#include "support/harness.h"

namespace league_test {

// Runs the game's start-up steps on copies of the board's files in the current directory, then
// copies the results back. The copies report into an error_code that is not read, so a file the
// board lacks is skipped.
void log_in(const Board& board, const std::string& name, std::int64_t now_s) {
  test::Harness h(name);
  for (const char* file : {"player.dat", "league.cfg", "league-second.cfg"}) {
    std::error_code error;
    fs::copy_file(board.dir / file, file, fs::copy_options::overwrite_existing, error);
  }
  h.set_calendar_time(now_s);
  h.run([&] {
    // Both are globals, cleared so that nothing of an earlier login carries over.
    game::PDat = {};
    game::record_number = 0;
    game::ProcessPlayerDat();
    game::NewWeekTest();
    game::PDat.LastTimePlayed = static_cast<std::int32_t>(now_s);
    game::SavePlayerRecord(&game::PDat, &game::record_number);
  });
  for (const char* file : {"player.dat", "league.closing"}) {
    std::error_code error;
    fs::copy_file(file, board.dir / file, fs::copy_options::overwrite_existing, error);
  }
}

}  // namespace league_test
