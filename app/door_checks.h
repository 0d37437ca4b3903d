// The door's side of the data check: the configuration file and the drop file read with the door
// kit's own readers, and the write access of the user the BBS runs the door as.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "check_items.h"

namespace app {

// The user whose access the check tests: the owner of the door directory when run as root (the
// user the BBS runs the door as, as a rule), else the user running it.
struct DoorUser {
  uid_t uid = 0;
  gid_t gid = 0;
  std::string name;     // "bbs", or the number when the system has no name for it
  bool is_self = true;  // false: tested in a child process that became that user
};
DoorUser door_user();  // of the current directory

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

}  // namespace app
