// What the data check is made of: one CheckItem per line of its report, each naming its file, what
// the check found, and how --repair would mend it. The door's side (configuration file, drop file,
// write access) is door_checks.cpp; the data files are file_survey.cpp; check_command.cpp runs them
// in order, writes the report and makes the backup.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// --- door_checks.cpp
CheckItem check_config_file(const std::string& path);  // empty path: door.cfg
// The drop file named by the environment variable BBS, with the line and character set the door
// would use for it; nothing when BBS is not set.
std::vector<CheckItem> check_drop_file(const std::string& config_path, const char* bbs);
std::vector<CheckItem> check_write_access();  // the data directory, temp/ and their files

// --- file_survey.cpp
std::vector<CheckItem> check_data_files();
// Mends item's file (under the game's locks, checking it again first); set-aside bytes go to
// <backup_dir>/<file>.bad. Returns what was done, "" when there was nothing left to mend.
std::string mend_file(const CheckItem& item, const std::string& backup_dir);

}  // namespace game
