// The data files' side of the data check: every file of the door directory judged by its kind
// under the game's locks, and the mend of each that failed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "check_items.h"

namespace app {

std::vector<CheckItem> check_data_files();
// Mends item's file (under the game's locks, checking it again first); set-aside bytes go to
// <backup_dir>/<file>.bad. Nothing when there was nothing left to mend.
std::optional<MendResult> mend_file(const CheckItem& item, const std::string& backup_dir);

}  // namespace app
