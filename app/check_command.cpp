// The check command: its arguments, the report and the order of a repair. A plain check only
// reads (every file under the game's lock, none written, the log left alone). A repair first
// copies every file it may write into backup/<date-time>/, and mends nothing when that copy cannot
// be made; then mends each file that can be mended, logs it, and checks everything again, so that
// the exit code says what is left for the sysop.
#include "check_command.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "check_items.h"
#include "config.h"
#include "door.h"
#include "store/file_bytes.h"

namespace game {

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
    case Verdict::Fail:
      break;
  }
  return "FAIL";
}

std::vector<CheckItem> run_checks(const CheckOptions& options) {
  std::vector<CheckItem> items;
  items.push_back(check_config_file(options.config_path));
  for (CheckItem& item : check_drop_file(options.config_path, std::getenv("BBS"))) {
    items.push_back(std::move(item));
  }
  for (CheckItem& item : check_write_access()) {
    items.push_back(std::move(item));
  }
  for (CheckItem& item : check_data_files()) {
    items.push_back(std::move(item));
  }
  return items;
}

// Prints one line per item; true when any of them fails.
bool report(std::FILE* out, const std::vector<CheckItem>& items) {
  bool has_failed = false;
  for (const CheckItem& item : items) {
    std::fprintf(out, "%-5s %s: %s\n", verdict_word(item.finding.verdict), item.file.c_str(),
                 item.finding.reason.c_str());
    has_failed |= item.finding.verdict == Verdict::Fail;
  }
  return has_failed;
}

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
    return true;
  }
  const std::string dir = make_backup_dir();
  int copied = 0;
  if (dir.empty() || !back_up(to_mend, dir, &copied)) {
    std::fprintf(out, "FAIL  backup/: the files to mend could not be copied; nothing was mended\n");
    return false;
  }
  std::fprintf(out, "Backup of %d files in %s/\n", copied, dir.c_str());
  for (const CheckItem* item : to_mend) {
    const std::string what = mend_file(*item, dir);
    if (!what.empty()) {
      std::fprintf(out, "FIXED %s: %s\n", item->file.c_str(), what.c_str());
      if (item->mend != Mend::DayFile) {  // a day's mending writes its own log line
        door::log_line(("check --repair: " + item->file + ": " + what).c_str());
      }
    }
  }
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

}  // namespace game
