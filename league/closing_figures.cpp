// league.closing through the door's DataFile: appended under the file's exclusive lock (waiting for
// another node as the door's own files do) and synced; pruned by a whole new file put in place
// under the old one's lock, which an appender notices by the name no longer naming what it holds.
#include "closing_figures.h"

#include <cstring>

#include "door.h"
#include "league_config.h"

namespace league {

namespace {

// Keeps week-end net worths as fixed-size records in one shared file. Appending, reading and
// pruning all get the file from hold, so each works under the lock on the file the path currently
// names. Appending and pruning turn figures into bytes and back with encode and decode, and
// readers filter by week as they go. Failures are silent: a figure is not recorded, a reader
// visits nothing more, or pruning leaves the old file in place.
constexpr std::size_t kRecordBytes = 48;
// Name at bytes 0..35, date at 36..39, net worth at 40..47: 36 + 4 + 8 = 48.
constexpr std::size_t kNameBytes = 36;
constexpr int kLockTries = 2000;  // 10 ms each: the door's 20 seconds
// 192,000,000 bytes; read_all returns nothing for a larger file, and pruning then leaves it alone.
constexpr std::size_t kMostRecords = 4'000'000;

// Packs the date as decimal digits: year 2024, month 3, day 10 gives 20240000 + 300 + 10 =
// 20240310.
std::int32_t date_number(const LeagueWeek& week) {
  return week.year * 10000 + week.month * 100 + week.day;
}

// Copies at most 35 name bytes, so byte 35 stays zero; decode refuses a name without that
// terminator.
std::string encode(const char* name, const LeagueWeek& week, double net_worth) {
  std::string bytes(kRecordBytes, '\0');
  std::memcpy(bytes.data(), name, strnlen(name, kNameBytes - 1));
  const std::int32_t date = date_number(week);
  for (int k = 0; k < 4; ++k) {
    bytes[kNameBytes + static_cast<std::size_t>(k)] = static_cast<char>((date >> (8 * k)) & 0xFF);
  }
  std::memcpy(bytes.data() + kNameBytes + 4, &net_worth, sizeof net_worth);
  return bytes;
}

bool decode(const char* p, ClosingFigure* out) {
  std::uint32_t date = 0;
  // Rebuilds the date from its highest byte down. The cast to uint8_t matters: 20240310 is stored
  // as B6 D7 34 01, and a signed char B6 would otherwise spread its sign bit over the upper bytes.
  for (int k = 3; k >= 0; --k) {
    date = (date << 8) | static_cast<std::uint8_t>(p[kNameBytes + static_cast<std::size_t>(k)]);
  }
  const int year = static_cast<int>(date / 10000);
  const int month = static_cast<int>(date / 100 % 100);
  const int day = static_cast<int>(date % 100);
  const std::size_t length = strnlen(p, kNameBytes);
  // Refuses an empty or unterminated name and an impossible date before anything is written to
  // out.
  if (length == 0 || length == kNameBytes || !is_valid_week(year, month, day)) {
    return false;
  }
  out->name.assign(p, length);
  out->week = {year, month, day};
  std::memcpy(&out->net_worth, p + kNameBytes + 4, sizeof out->net_worth);
  return true;
}

// The file held under its lock, and still the one its name names.
door::DataFile hold(const std::string& path, door::FileCreate create) {
  // Opens the path afresh on each try, because pruning may have put a new file under the name
  // while this caller waited for the old one.
  for (int k = 0; k < kLockTries; ++k) {
    door::FileFault fault = door::FileFault::None;
    door::DataFile file =
        door::DataFile::open(path.c_str(), door::FileAccess::ReadWrite, create, &fault);
    if (!file) {
      return file;
    }
    fault = file.lock();
    if (fault == door::FileFault::None && file.is_named_by(path.c_str())) {
      return file;
    }
    // Only a lock held elsewhere, or a file that lost its name, is worth another try; other faults
    // give up at once.
    if (fault != door::FileFault::None && fault != door::FileFault::Held) {
      return {};
    }
    file.close();
    od_sleep(10);
  }
  return {};
}

std::string read_all(door::DataFile& file) {
  door::FileFault fault = door::FileFault::None;
  const long size = file.size(&fault);
  if (size <= 0 || static_cast<std::size_t>(size) > kMostRecords * kRecordBytes) {
    return {};
  }
  std::string bytes(static_cast<std::size_t>(size), '\0');
  // A failed read gives an empty string, which pruning takes as nothing to drop.
  const long got = file.read_at(0, bytes.data(), bytes.size(), &fault);
  bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
  return bytes;
}

}  // namespace

void record_week_end(const char* name, double net_worth, std::int64_t last_played_s,
                     std::int64_t now_s) {
  const LeagueWeek ended = local_week_of(last_played_s);
  // Only the directly following week counts: with last play in week 100, a login in week 101
  // records, one in 100 or 102 does not. The directory is searched for league files only after
  // that test passes.
  if (week_index(ended) + 1 != week_index(local_week_of(now_s)) || league_configs(".").empty()) {
    return;
  }
  door::DataFile file = hold(kClosingFile, door::FileCreate::IfMissing);
  door::FileFault fault = door::FileFault::None;
  const long size = file ? file.size(&fault) : -1;
  if (size < 0) {
    return;
  }
  const std::string record = encode(name, ended, net_worth);
  // A torn record left by a kill is overwritten, so every record starts at a multiple of 48.
  const long at = size - size % static_cast<long>(kRecordBytes);
  // With 100 bytes in the file the write goes to 96, over the 4 torn bytes.
  if (file.write_at(at, record.data(), record.size()) == door::FileFault::None) {
    static_cast<void>(file.sync());
  }
}

// The lock is held while visit runs, and the same figure object is refilled for each record, so
// visit must copy what it wants to keep.
void for_each_closing_figure(const std::filesystem::path& door_dir, const LeagueWeek& week,
                             const std::function<void(const ClosingFigure&)>& visit) {
  door::DataFile file = hold((door_dir / kClosingFile).string(), door::FileCreate::Never);
  if (!file) {
    return;
  }
  constexpr std::size_t kChunkRecords = 1024;
  std::string chunk(kChunkRecords * kRecordBytes, '\0');
  ClosingFigure figure;
  door::FileFault fault = door::FileFault::None;
  for (long at = 0;; at += static_cast<long>(chunk.size())) {
    const long got = file.read_at(at, chunk.data(), chunk.size(), &fault);
    // Whole records only: if 100 bytes were read, those at 0 and 48 are decoded and the last 4
    // bytes skipped.
    for (long k = 0; k + static_cast<long>(kRecordBytes) <= got; k += kRecordBytes) {
      if (decode(chunk.data() + k, &figure) && figure.week == week) {
        visit(figure);
      }
    }
    // A short or failed read ends the scan; a file of exactly 1024 records needs a second read to
    // get here.
    if (got < static_cast<long>(chunk.size())) {
      return;
    }
  }
}

std::vector<ClosingFigure> closing_figures(const std::filesystem::path& door_dir,
                                           const LeagueWeek& week) {
  std::vector<ClosingFigure> figures;
  for_each_closing_figure(door_dir, week, [&](const ClosingFigure& f) { figures.push_back(f); });
  return figures;
}

void prune_closing_figures(const std::filesystem::path& door_dir, const LeagueWeek& oldest) {
  const std::string path = (door_dir / kClosingFile).string();
  door::DataFile file = hold(path, door::FileCreate::Never);
  if (!file) {
    return;
  }
  const std::string bytes = read_all(file);
  std::string kept;
  // Undecodable records and a torn tail are dropped along with the old weeks.
  for (std::size_t at = 0; at + kRecordBytes <= bytes.size(); at += kRecordBytes) {
    ClosingFigure figure;
    if (decode(bytes.data() + at, &figure) && !(figure.week < oldest)) {
      kept.append(bytes, at, kRecordBytes);
    }
  }
  // Equal sizes mean nothing was dropped, so the file need not be replaced.
  if (kept.size() == bytes.size()) {
    return;
  }
  door::FileFault fault = door::FileFault::None;
  door::DataFile scratch = door::DataFile::scratch(path.c_str(), (path + ".tmp").c_str(), &fault);
  // The new file is written and synced before it takes the name, with the old one still locked, so
  // no append can slip in between and be lost.
  if (scratch && scratch.write_at(0, kept.data(), kept.size()) == door::FileFault::None &&
      scratch.sync() == door::FileFault::None) {
    static_cast<void>(scratch.publish(path.c_str(), file));
  }
}

}  // namespace league
