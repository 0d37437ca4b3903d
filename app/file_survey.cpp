// The data files of the check: each read whole under the game's own lock and judged by the pure
// checks of store/file_checks.h, in the order a sysop reads them: the two databases, each player's
// day file with its tickets and progress files, topthree.dat, highscor.dat and online.hlp. A
// mend takes the file's lock again, checks the bytes it then holds and replaces them whole, so a
// caller who played meanwhile loses nothing; what it takes out goes to the backup as a .bad file.
#include "check_items.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <system_error>

#include "door.h"
#include "store/day_mend.h"
#include "store/file_bytes.h"
#include "store/player_renumbering.h"
#include "store/record_files.h"
#include "store/shared_file.h"

namespace game {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMostFileBytes = std::size_t{64} << 20;  // no data file comes near this
constexpr char kTempDir[] = "temp";

// What the checks of single files are read against.
struct Survey {
  std::string horses;
  std::string players;
  std::string top_three;
  ReadStatus horses_read = ReadStatus::Missing;
  ReadStatus players_read = ReadStatus::Missing;
  ReadStatus top_three_read = ReadStatus::Missing;
  std::vector<PendingLine> pending;  // races being recorded, from their progress files
  std::int64_t today_s = 0;          // the start of today, local time
  std::vector<OnlinePlayer> online;  // players online as player.dat was read
};

// The online player whose record is record, if any.
const OnlinePlayer* online_with(const Survey& s, std::uint32_t record) {
  for (const OnlinePlayer& player : s.online) {
    if (player.record == record && record != 0) {
      return &player;
    }
  }
  return nullptr;
}

std::set<std::uint32_t> online_records(const std::vector<OnlinePlayer>& online) {
  std::set<std::uint32_t> records;
  for (const OnlinePlayer& player : online) {
    records.insert(player.record);
  }
  return records;
}

std::int32_t horse_count(const Survey& s) {
  return static_cast<std::int32_t>(s.horses.size() / sizeof(HorseData));
}

std::int64_t start_of_today() {
  door::LocalTime t = door::to_local(door::calendar_now_s());
  t.hour = t.minute = t.second = 0;
  return door::from_local(t);
}

// Reads path whole; *status tells a missing or unreadable file from an empty one.
std::string read_file(const std::string& path, ReadStatus* status = nullptr) {
  std::string bytes;
  const ReadStatus read = read_whole_file(path, bytes, kMostFileBytes);
  if (status != nullptr) {
    *status = read;
  }
  return bytes;
}

// The progress file's record, when it is whole.
bool read_progress(const std::string& path, RaceProgressRecord* progress) {
  const std::string bytes = read_file(path);
  if (bytes.size() != sizeof *progress) {
    return false;
  }
  std::memcpy(progress, bytes.data(), sizeof *progress);
  return true;
}

std::vector<PendingLine> pending_lines() {
  std::vector<PendingLine> pending;
  for (const std::uint32_t record : day_file_records(kTempDir)) {
    RaceProgressRecord progress{};
    const DayFiles files =
        day_files_for(std::string(kTempDir) + "/" + std::to_string(record) + ".dat");
    if (read_progress(files.progress, &progress) && progress.stage == 2) {
      std::uint8_t runners = 0;
      while (runners < 12 && progress.lineup.slot[runners] != -1) {
        ++runners;
      }
      pending.push_back({progress.top_three, runners});
    }
  }
  return pending;
}

// The whole of a held file; false when it cannot be read.
bool read_held(HeldFile& file, std::string* bytes) {
  const long size = file ? file.size() : -1;
  if (size < 0) {
    return false;
  }
  bytes->assign(static_cast<std::size_t>(size), '\0');
  return size == 0 || file.read_at(0, bytes->data(), bytes->size());
}

// horse.dat (held by the caller) is held while topthree.dat and the progress files are read, so
// that no race adds a history in between (the game writes a race's top-three line and progress
// file first, then the histories).
Survey take_survey(HeldFile& horses) {
  Survey s;
  s.top_three = read_file("topthree.dat", &s.top_three_read);
  s.pending = pending_lines();
  if (read_held(horses, &s.horses)) {
    s.horses_read = ReadStatus::Read;
  } else {
    s.horses = read_file("horse.dat", &s.horses_read);
  }
  s.players = read_file("player.dat", &s.players_read);
  s.online = online_players(s.players);
  s.today_s = start_of_today();
  return s;
}

// The player record, when player.dat holds it.
bool player_record(const Survey& s, std::uint32_t record, PlayerData* player) {
  if (record == 0 || (static_cast<std::size_t>(record) + 1) * sizeof *player > s.players.size()) {
    return false;
  }
  std::memcpy(player, s.players.data() + record * sizeof *player, sizeof *player);
  return true;
}

// Mend::Records when the kind's mend would change the bytes of a file that did not pass.
Mend records_mend(const Finding& finding, std::string_view bytes, const Mended& mended) {
  return finding.verdict != Verdict::Ok && mended.bytes != bytes ? Mend::Records : Mend::None;
}

Finding check_kind(FileKind kind, const Survey& s, std::string_view bytes, bool is_there) {
  switch (kind) {
    case FileKind::Horses:
      return check_horse_file(bytes, !is_there);
    case FileKind::Players:
      return check_player_file(bytes, !is_there);
    case FileKind::Tickets:
      return check_ticket_file(bytes);
    case FileKind::RaceProgress:
      return check_race_progress_file(bytes);
    case FileKind::Payoff:
      return check_payoff_progress_file(bytes);
    case FileKind::TopThree:
      return check_top_three_file(bytes, !is_there, s.horses, s.pending);
    case FileKind::HighScores:
      return is_there ? check_high_score_file(bytes)
                      : Finding{Verdict::Ok, "not made yet; the first visit makes it"};
    case FileKind::Help:
      return check_help_file(bytes, !is_there);
    case FileKind::Day:
    case FileKind::Door:
      break;
  }
  return {};
}

Mended mend_kind(FileKind kind, const Survey& s, std::string_view bytes) {
  switch (kind) {
    case FileKind::Horses:
      return mend_horse_file(bytes);
    case FileKind::Players:
      return mend_player_file(bytes, online_records(online_players(bytes)));
    case FileKind::Tickets:
      return mend_ticket_file(bytes);
    case FileKind::TopThree:
      return mend_top_three_file(bytes, s.horses, s.pending);
    case FileKind::HighScores:
      return mend_high_score_file(bytes);
    default:
      break;
  }
  return {std::string(bytes), "", ""};
}

// A file checked by its kind alone: the databases, tickets, progress files and the shared files.
CheckItem file_item(const Survey& s, const std::string& path, FileKind kind) {
  ReadStatus status = ReadStatus::Missing;
  std::string bytes;
  switch (kind) {
    case FileKind::Horses:
      bytes = s.horses;
      status = s.horses_read;
      break;
    case FileKind::Players:
      bytes = s.players;
      status = s.players_read;
      break;
    case FileKind::TopThree:
      bytes = s.top_three;
      status = s.top_three_read;
      break;
    default:
      bytes = read_file(path, &status);
      break;
  }
  if (status == ReadStatus::Unreadable) {
    return {path,
            {Verdict::Fail, "cannot be read: no permission, or another node held it past the wait"},
            Mend::None,
            {},
            kind};
  }
  const bool is_there = status == ReadStatus::Read;
  CheckItem item{path, check_kind(kind, s, bytes, is_there), Mend::None, {path}, kind};
  if (kind == FileKind::RaceProgress && item.finding.verdict == Verdict::Fail) {
    item.mend = Mend::SetAside;
  } else if (is_there) {
    item.mend = records_mend(item.finding, bytes, mend_kind(kind, s, bytes));
  }
  return item;
}

CheckItem day_item(const Survey& s, std::uint32_t record, const DayFiles& files) {
  PlayerData player{};
  const bool has_player = player_record(s, record, &player);
  const bool is_today = has_player && calendar_from_file(player.LastTimePlayed) >= s.today_s;
  CheckItem item{files.day,
                 check_day_file(read_file(files.day), horse_count(s), is_today),
                 Mend::None,
                 {},
                 FileKind::Day};
  if (!has_player) {
    item.finding = {Verdict::Warn, "there is no player record " + std::to_string(record) +
                                       ", so the game never reads it"};
  } else if (item.finding.verdict == Verdict::Fail) {
    item.mend = Mend::DayFile;
    item.touches = {files.day,    files.tickets,  files.daily_doubles,
                    files.payoff, files.progress, "player.dat"};
  }
  return item;
}

// The day files and the files beside them, player by player.
void add_player_files(const Survey& s, std::vector<CheckItem>& items) {
  std::map<std::uint32_t, DayFiles> players;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(kTempDir, error)) {
    const fs::path name = entry.path().filename();
    const std::string stem = name.stem().string();
    if (!stem.empty() && stem.find_first_not_of("0123456789") == std::string::npos &&
        stem[0] != '0' && stem.size() < 10) {
      players.emplace(static_cast<std::uint32_t>(std::stoul(stem)),
                      day_files_for(std::string(kTempDir) + "/" + stem + ".dat"));
    }
  }
  for (const auto& [record, files] : players) {
    if (const OnlinePlayer* player = online_with(s, record)) {
      items.push_back(left_player_files(*player, files.day));
      continue;
    }
    if (std::optional<CheckItem> left = left_for_journal(record, files.day)) {
      items.push_back(std::move(*left));
      continue;
    }
    if (fs::exists(files.day, error)) {
      items.push_back(day_item(s, record, files));
    }
    const std::pair<const std::string*, FileKind> companions[] = {
        {&files.tickets, FileKind::Tickets},
        {&files.daily_doubles, FileKind::Tickets},
        {&files.progress, FileKind::RaceProgress},
        {&files.payoff, FileKind::Payoff}};
    for (const auto& [path, kind] : companions) {
      if (fs::exists(*path, error)) {
        items.push_back(file_item(s, *path, kind));
      }
    }
  }
}

void write_aside(const std::string& backup_dir, const std::string& file, const std::string& bytes) {
  if (bytes.empty()) {
    return;
  }
  const fs::path path = fs::path(backup_dir) / (file + ".bad");
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  std::ofstream(path, std::ios::binary | std::ios::app)
      .write(bytes.data(), static_cast<long>(bytes.size()));
}

// Mends the held file from the bytes it holds now: a caller may have played since the check.
std::string mend_held(HeldFile& file, const CheckItem& item, const Survey& s,
                      const std::string& backup_dir) {
  std::string bytes;
  if (!read_held(file, &bytes)) {
    return "could not be read to mend; left as it was";
  }
  if (check_kind(item.kind, s, bytes, true).verdict == Verdict::Ok) {
    return "";
  }
  const Mended mended = mend_kind(item.kind, s, bytes);
  write_aside(backup_dir, item.file, mended.set_aside);
  if (!file.replace(mended.bytes.data(), mended.bytes.size())) {
    return "could not be written; left as it was";
  }
  std::string what = mended.set_aside.empty()
                         ? mended.what
                         : mended.what + " (in " + backup_dir + "/" + item.file + ".bad)";
  if (item.kind == FileKind::Players && bytes.size() % sizeof(PlayerData) != 0) {
    what += set_aside_files_of_lost_record(
        static_cast<std::uint32_t>(bytes.size() / sizeof(PlayerData)), backup_dir);
  }
  return what;
}

std::string mend_records(const CheckItem& item, const std::string& backup_dir) {
  Survey s;
  // Used is counted from the histories while horse.dat is held, as the check counted it.
  HeldFile horses;
  if (item.kind == FileKind::TopThree) {
    horses = HeldFile::open("horse.dat", "rb");
    read_held(horses, &s.horses);
  }
  HeldFile file = HeldFile::open(item.file.c_str(), "rb+");
  std::error_code error;
  if (!file && !fs::exists(item.file, error)) {
    return "";  // gone meanwhile: nothing left to mend
  }
  if (!file) {
    return "could not be opened to mend; left as it was";
  }
  // With both files held no race can write its line now; one that wrote it already is a caller's.
  if (item.kind == FileKind::TopThree && anyone_playing()) {
    return "left: callers are playing, and a race being recorded counts its runners first; run "
           "check again when nobody plays";
  }
  if (item.kind == FileKind::TopThree) {
    s.pending = pending_lines();
  }
  return mend_held(file, item, s, backup_dir);
}

std::string mend_day(const CheckItem& item) {
  const std::string stem = fs::path(item.file).stem().string();
  DayData day{};
  const DayMend mend =
      load_and_mend_day(day_files_for(item.file), HowManyHorses(),
                        static_cast<std::uint32_t>(std::stoul(stem)), nullptr, day);
  if (mend.needs_horses) {
    return "left: horse.dat holds too few horses to draw a race";
  }
  return mend.what;
}

// A sort of player.dat broken off: the players' files are half moved, and judged once it is done.
CheckItem renumbering_item() {
  return {"temp/",
          {Verdict::Left,
           "a sort of the players was broken off; their files are judged once the next login, "
           "the player editor or check --repair has completed it"},
          Mend::None,
          {},
          FileKind::Day};
}

// A disagreement in topthree.dat while a caller plays may be his race being recorded.
CheckItem top_three_item(const Survey& s) {
  CheckItem item = file_item(s, "topthree.dat", FileKind::TopThree);
  if (item.finding.verdict == Verdict::Fail && anyone_playing()) {
    item.finding = {Verdict::Left, item.finding.reason +
                                       ", but callers are playing and a race being recorded "
                                       "counts its runners first; run check again when nobody "
                                       "plays"};
    item.mend = Mend::None;
  }
  return item;
}

}  // namespace

std::vector<CheckItem> check_data_files() {
  // horse.dat stays held until the players' files are read: a sort of player.dat, which would
  // renumber them meanwhile, holds it too.
  HeldFile horses = HeldFile::open("horse.dat", "rb");
  const Survey s = take_survey(horses);
  std::vector<CheckItem> items;
  items.push_back(file_item(s, "horse.dat", FileKind::Horses));
  items.push_back(file_item(s, "player.dat", FileKind::Players));
  if (player_renumbering_is_pending()) {
    items.push_back(renumbering_item());
  } else {
    add_player_files(s, items);
  }
  horses.close();
  items.push_back(top_three_item(s));
  items.push_back(file_item(s, "highscor.dat", FileKind::HighScores));
  items.push_back(file_item(s, "online.hlp", FileKind::Help));
  return items;
}

std::string mend_file(const CheckItem& item, const std::string& backup_dir) {
  switch (item.mend) {
    case Mend::Records:
      return mend_records(item, backup_dir);
    case Mend::DayFile:
      return mend_day(item);
    case Mend::SetAside: {
      write_aside(backup_dir, item.file, read_file(item.file));
      remove_data_file(item.file.c_str());
      return "set aside (in " + backup_dir + "/" + item.file +
             ".bad); the game takes its race as not yet run";
    }
    case Mend::None:
      break;
  }
  return "";
}

}  // namespace game
