// What the data check is made of: one CheckItem per line of its report, each naming its file, what
// the check found, and how --repair would mend it. A file with several faults gives one item for
// each, the first carrying the mend. The door's side (configuration file, drop file, write access)
// is door_checks.h; the data files are file_survey.h; the players online online_checks.h;
// check_command.cpp runs them in order, writes the report and makes the backup.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/file_checks.h"

namespace app {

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
  game::Finding finding;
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

}  // namespace app
