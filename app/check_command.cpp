// The check command: its arguments, the report and the order of a repair. A plain check only
// reads (every file under the game's lock, none written, the log left alone). A repair first
// copies every file it may write into backup/<date-time>/, and mends nothing when that copy cannot
// be made; then mends each file that can be mended, logs it, says FIXED for a change made and LEFT
// (with why) for one it did not make or cannot make, and checks everything again, so that the exit
// code says what is left for the sysop. Run as root, it leaves every file owned as it was.
#include "check_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "config.h"
#include "door.h"
#include "door_checks.h"
#include "file_survey.h"
#include "online_checks.h"
#include "store/file_bytes.h"
#include "store/player_renumbering.h"
#include "store/record_files.h"

namespace app {

using namespace game;

namespace {

namespace fs = std::filesystem;

constexpr char kUsage[] = "Usage: tt_dos check [--repair] [door.cfg]\n";
constexpr std::size_t kMostBackupBytes = std::size_t{64} << 20;

const char* verdict_word(Verdict verdict) {
  switch (verdict) {
    case Verdict::Ok:
      return "OK";
    case Verdict::Warn:
      return "WARN";
    case Verdict::Left:
      return "LEFT";
    case Verdict::Fail:
      break;
  }
  return "FAIL";
}

void append(std::vector<CheckItem>& items, std::vector<CheckItem> more) {
  for (CheckItem& item : more) {
    items.push_back(std::move(item));
  }
}

std::vector<CheckItem> run_checks(const CheckOptions& options) {
  std::vector<CheckItem> items;
  append(items, check_config_file(options.config_path));
  append(items,
         check_drop_file(options.config_path, [](const char* name) { return std::getenv(name); }));
  append(items, check_write_access());
  append(items, check_data_files());
  return items;
}

void print_line(std::FILE* out, const char* word, const std::string& file,
                const std::string& what) {
  std::fprintf(out, "%-5s %s: %s\n", word, file.c_str(), what.c_str());
}

// Prints one line per item; true when any of them fails.
bool report(std::FILE* out, const std::vector<CheckItem>& items) {
  bool has_failed = false;
  for (const CheckItem& item : items) {
    print_line(out, verdict_word(item.finding.verdict), item.file, item.finding.reason);
    has_failed |= item.finding.verdict == Verdict::Fail;
  }
  return has_failed;
}

// Run as root, a repair's files are given back to their owners: the backup and anything new to
// the door directory's owner, a mended file to whoever owned it (a replaced file is a new file,
// which would otherwise belong to root and lock the BBS's user out of it).
class Ownership {
 public:
  explicit Ownership(const std::vector<const CheckItem*>& to_mend) {
    struct stat info {};
    if (stat(".", &info) == 0) {
      owner_uid_ = info.st_uid;
      owner_gid_ = info.st_gid;
    }
    for (const CheckItem* item : to_mend) {
      for (const std::string& path : item->touches) {
        if (stat(path.c_str(), &info) == 0) {
          before_[path] = info;
        } else {
          new_.push_back(path);
        }
      }
    }
    // The log the mends write to: the door's users must go on writing it.
    const char* log = od_control.od_logfile_name[0] != 0 ? od_control.od_logfile_name : "door.log";
    if (stat(log, &info) != 0) {
      new_.emplace_back(log);
    }
  }
  // The backup directory and what is in it, and the backup/ above it.
  void give_to_owner(const std::string& dir) const {
    if (geteuid() != 0) {
      return;
    }
    own(fs::path(dir).parent_path().string());
    own(dir);
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(dir, error)) {
      own(entry.path().string());
    }
  }
  // Every file a mend may have written, with its owner and mode as they were; one it made, and the
  // log when the repair made it, to the directory's owner.
  void restore() const {
    for (const std::string& path : new_) {
      struct stat now {};
      if (geteuid() == 0 && stat(path.c_str(), &now) == 0) {
        own(path);
      }
    }
    for (const auto& [path, info] : before_) {
      struct stat now {};
      if (stat(path.c_str(), &now) != 0) {
        continue;
      }
      if (geteuid() == 0 && (now.st_uid != info.st_uid || now.st_gid != info.st_gid) &&
          chown(path.c_str(), info.st_uid, info.st_gid) != 0) {
        door::log_line(("check --repair: cannot give " + path + " back to its owner").c_str());
      }
      if ((now.st_mode & 07777) != (info.st_mode & 07777)) {
        chmod(path.c_str(), info.st_mode & 07777);
      }
    }
  }

 private:
  void own(const std::string& path) const {
    if (chown(path.c_str(), owner_uid_, owner_gid_) != 0) {
      door::log_line(("check --repair: cannot give " + path + " to the directory's owner").c_str());
    }
  }
  uid_t owner_uid_ = 0;
  gid_t owner_gid_ = 0;
  std::map<std::string, struct stat> before_;
  std::vector<std::string> new_;
};

// backup/<date-time> of now, made anew (a suffix when two repairs share a second).
std::string make_backup_dir() {
  char stamp[32];
  door::format_local(stamp, sizeof stamp, "%Y%m%d-%H%M%S", door::calendar_now_s());
  std::string dir = std::string("backup/") + stamp;
  std::error_code error;
  for (int n = 2; fs::exists(dir, error); ++n) {
    dir = std::string("backup/") + stamp + "-" + std::to_string(n);
  }
  fs::create_directories(dir, error);
  return error ? "" : dir;
}

// Copies every file the mends may write, each read under its lock; false when one could not be.
bool back_up(const std::vector<const CheckItem*>& to_mend, const std::string& dir, int* copied) {
  std::set<std::string> paths;
  for (const CheckItem* item : to_mend) {
    paths.insert(item->touches.begin(), item->touches.end());
  }
  *copied = 0;
  for (const std::string& path : paths) {
    std::string bytes;
    const ReadStatus status = read_whole_file(path, bytes, kMostBackupBytes);
    if (status == ReadStatus::Missing) {
      continue;
    }
    const fs::path target = fs::path(dir) / path;
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    std::ofstream out(target, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (status != ReadStatus::Read || !out.flush()) {
      return false;
    }
    ++*copied;
  }
  return true;
}

// Mends one item, or says why not: a player's files in temp/ are mended only while his name is
// held (he is not playing, and a login of his waits for the mend).
std::optional<MendResult> mend_or_leave(const CheckItem& item, const std::string& backup_dir) {
  const MendGuard guard = guard_mend(item);
  if (!guard.left.empty()) {
    return MendResult{Outcome::Left, guard.left};
  }
  return mend_file(item, backup_dir);
}

// What a repair cannot mend: every failing item of a file that has no mend, with its reason (a file
// with a mend has its own FIXED or LEFT line).
void report_left(std::FILE* out, const std::vector<CheckItem>& items) {
  std::set<std::string> mended;
  for (const CheckItem& item : items) {
    if (item.mend != Mend::None) {
      mended.insert(item.file);
    }
  }
  for (const CheckItem& item : items) {
    if (item.finding.verdict == Verdict::Fail && mended.count(item.file) == 0) {
      print_line(out, "LEFT", item.file, item.finding.reason + "; check --repair cannot mend it");
    }
  }
}

// Mends what can be mended and says what was done; false when nothing could be started.
bool repair(std::FILE* out, const std::vector<CheckItem>& items) {
  std::vector<const CheckItem*> to_mend;
  for (const CheckItem& item : items) {
    if (item.mend != Mend::None) {
      to_mend.push_back(&item);
    }
  }
  // Tickets are mended before the day they belong to, so that a damaged ticket is set aside on its
  // own before voiding the day would take the ticket file away.
  std::stable_partition(to_mend.begin(), to_mend.end(),
                        [](const CheckItem* item) { return item->mend != Mend::DayFile; });
  if (to_mend.empty()) {
    std::fprintf(out, "Nothing can be mended.\n");
    report_left(out, items);
    return true;
  }
  const Ownership owners(to_mend);
  const std::string dir = make_backup_dir();
  int copied = 0;
  const bool is_backed_up = !dir.empty() && back_up(to_mend, dir, &copied);
  if (!dir.empty()) {
    owners.give_to_owner(dir);
  }
  if (!is_backed_up) {
    std::fprintf(out, "FAIL  backup/: the files to mend could not be copied; nothing was mended\n");
    return false;
  }
  std::fprintf(out, "Backup of %d files in %s/\n", copied, dir.c_str());
  for (const CheckItem* item : to_mend) {
    const std::optional<MendResult> result = mend_or_leave(*item, dir);
    if (!result) {
      continue;
    }
    const bool is_fixed = result->outcome == Outcome::Fixed;
    print_line(out, is_fixed ? "FIXED" : "LEFT", item->file, result->what);
    if (is_fixed && item->mend != Mend::DayFile) {  // a day's mending writes its own log line
      door::log_line(("check --repair: " + item->file + ": " + result->what).c_str());
    }
  }
  owners.restore();
  owners.give_to_owner(dir);
  report_left(out, items);
  return true;
}

// Exit processing of a check ended by a failed file operation (FileError ends the session).
void report_stopped() {
  std::fprintf(stderr, "tt_dos check: a data file could not be read or written; stopped.\n");
}

}  // namespace

std::optional<CheckOptions> parse_check_arguments(int argc, char** argv) {
  CheckOptions options;
  bool has_config = false;
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    if (arg == "--repair") {
      options.repair = true;
    } else if (arg.empty() || arg[0] == '-' || has_config) {
      return std::nullopt;
    } else {
      options.config_path = arg;
      has_config = true;
    }
  }
  return options;
}

int run_check(const CheckOptions& options, std::FILE* out) {
  if (options.repair) {
    // A sort broken off moves the players' files first, and changes of players' files broken off
    // are made whole (those of players online are theirs to complete).
    finish_player_renumbering();
    HowManyHorses();  // which completes a renumbering of the day cards broken off
    std::string playing;
    recover_offline_journals(&playing);
  }
  const std::vector<CheckItem> items = run_checks(options);
  const bool has_failed = report(out, items);
  if (!options.repair) {
    return has_failed ? 1 : 0;
  }
  if (!repair(out, items)) {
    return 1;
  }
  std::fprintf(out, "Checked again:\n");
  return report(out, run_checks(options)) ? 1 : 0;
}

int check_command(int argc, char** argv) {
  const std::optional<CheckOptions> options = parse_check_arguments(argc, argv);
  if (!options) {
    std::fputs(kUsage, stderr);
    return kCheckUsageError;
  }
  // Only a repair writes the door's log, where the game's own mends of day files also go.
  if (options->repair) {
    const auto text = door::read_config_text(
        options->config_path.empty() ? "door.cfg" : options->config_path.c_str());
    if (text) {
      door::apply_config_before_dropfile(door::parse_config(*text), od_control);
    }
  } else {
    od_control.od_logfile_disable = true;
  }
  od_control.od_force_local = true;
  od_control.od_before_exit = report_stopped;  // only a failed file operation ends it early
  int code = 1;
  const door::SessionEnd end = door::run_without_caller([&] {
    code = run_check(*options, stdout);
    od_control.od_before_exit = nullptr;
    od_control.od_logfile_disable = true;  // no caller's session to log the end of
  });
  return end.body_returned ? code : 1;
}

}  // namespace app
