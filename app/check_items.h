// What the data check is made of: one CheckItem per line of its report, each naming its file, what
// the check found, and how --repair would mend it. A file with several faults gives one item for
// each, the first carrying the mend. The door's side (configuration file, drop file, write access)
// is door_checks.cpp; the data files are file_survey.cpp; check_command.cpp runs them in order,
// writes the report and makes the backup.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door.h"
#include "store/file_checks.h"

namespace game {

// How --repair mends a file whose check did not pass.
enum class Mend : std::uint8_t {
  None,      // left for the sysop
  Records,   // its damaged records set aside, the rest kept (the kind's mend_* function)
  DayFile,   // the game's own mending on load (day_mend.h): card redrawn, open bets voided
  SetAside,  // the whole file set aside; the game then works as if it were not there
};

// Which kind of file an item checked, so that its mend can check it again.
enum class FileKind : std::uint8_t {
  Door,  // the configuration file, the drop file, write access: never mended
  Horses,
  Players,
  Day,
  Tickets,
  RaceProgress,
  Payoff,
  TopThree,
  HighScores,
  Help,
};

struct CheckItem {
  std::string file;  // as the report names it, and its path: "horse.dat", "temp/3.dat"
  Finding finding;
  Mend mend = Mend::None;
  std::vector<std::string> touches = {};  // the files the mend may write, for the backup first
  FileKind kind = FileKind::Door;
};

// What a repair did with an item: FIXED for a change made, LEFT (with the reason) for one it would
// have made but did not.
enum class Outcome : std::uint8_t { Fixed, Left };
struct MendResult {
  Outcome outcome = Outcome::Fixed;
  std::string what;  // "1 damaged ticket set aside ...", or why it was left
};

// The user whose access the check tests: the owner of the door directory when run as root (the
// user the BBS runs the door as, as a rule), else the user running it.
struct DoorUser {
  uid_t uid = 0;
  gid_t gid = 0;
  std::string name;     // "bbs", or the number when the system has no name for it
  bool is_self = true;  // false: tested in a child process that became that user
};
DoorUser door_user();  // of the current directory

// --- door_checks.cpp
using GetEnv = std::function<const char*(const char*)>;
// The configuration file (empty path: door.cfg) read with the door's own reader: every value it
// cannot take as written, unknown keywords, and the places it names (BBSDir, DoorDir, the log,
// the custom drop file).
std::vector<CheckItem> check_config_file(const std::string& path);
// The drop file where the door would look for it (BBS, BBSDir, BBSDEV_DRP and the rest), with the
// player's name as the door would play it and the line and character set it would use; nothing
// when none of those places is set.
std::vector<CheckItem> check_drop_file(const std::string& config_path, const GetEnv& getenv_fn);
std::vector<CheckItem> check_write_access();  // the data directory, temp/, backup/ and their files

// --- file_survey.cpp
std::vector<CheckItem> check_data_files();
// Mends item's file (under the game's locks, checking it again first); set-aside bytes go to
// <backup_dir>/<file>.bad. Nothing when there was nothing left to mend.
std::optional<MendResult> mend_file(const CheckItem& item, const std::string& backup_dir);

// --- online_checks.cpp: the players online, whose files in temp/ are neither judged nor mended.
struct OnlinePlayer {
  std::string name;
  std::uint32_t record = 0;  // his record in player.dat as a login finds it; 0 for none yet
  int node = 0;
  std::int64_t since_s = 0;
  bool is_playing = true;  // false: another editor or repair holds his name for a moment
};
// Everyone another process holds the name of now, with the records the bytes of player.dat give.
std::vector<OnlinePlayer> online_players(std::string_view players);
std::string online_reason(const OnlinePlayer& player);  // "Amy is playing (node 2, since 14:03)"
// The LEFT line that stands for an online player's files in temp/ (day_path: temp/<record>.dat).
CheckItem left_player_files(const OnlinePlayer& player, const std::string& day_path);
bool anyone_playing();  // a caller's session holds a name now
// Held while a repair mends one player's files in temp/: his name, as maintenance. When it cannot
// be held (he plays), left says why and nothing may be mended.
struct MendGuard {
  door::PlayerHold hold;
  std::string left;
};
MendGuard guard_mend(const CheckItem& item);
// A partial record set aside at the end of player.dat: the files of its number go to the backup
// too (backup_dir/temp/<record>.<ext>.bad), since the next new player gets that number. Returns
// what to add to the mend's sentence.
std::string set_aside_files_of_lost_record(std::uint32_t record, const std::string& backup_dir);
// The LEFT line of a player whose files a broken-off change (his journal) is still to complete.
std::optional<CheckItem> left_for_journal(std::uint32_t record, const std::string& day_path);

}  // namespace game
