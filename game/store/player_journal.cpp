// The player's journal. A change is a list of steps, each the after-image of what it does to one
// file; commit encodes them as one journal file, sealed with a checksum over every byte, and makes
// it durable (the file, then its directory) before any step runs. The steps are then made in order,
// each file synced; the directories whose entries changed are synced; only then is the journal
// removed and its directory synced. Every step can be made twice with the same result (a write puts
// the same bytes at the same offset and sets the same length, an append was given its offset
// before the journal was written, a removal of a missing file is nothing, the high-score merge
// replaces the player's entry by itself), so a replay after any kill completes the change exactly.
// While a commit or a replay runs, the session-end hook saves nothing: a nested save would write
// the memory of a change that is not on the disk yet.
#include "store/player_journal.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "common/calendar.h"
#include "common/file_time.h"
#include "door.h"
#include "store/high_scores.h"
#include "store/shared_file.h"

namespace game {

enum class StepKind : std::uint8_t {
  Write = 1,         // bytes at an offset, then the file's length
  Remove = 2,        // the file goes
  PlayerRecord = 3,  // a write to player.dat that belongs to the journal's player
  HighScore = 4,     // the player's hscore entry merged into highscor.dat
};

struct PlayerChange::Step {
  StepKind kind = StepKind::Write;
  std::string path;              // relative to the door directory
  std::int64_t offset = 0;       // where the bytes go
  std::int64_t length = -1;      // the file's length afterwards; -1: as long as the bytes need
  std::int64_t record_size = 0;  // an append not yet placed: the size of one record of the file
  std::string bytes;
  std::string operation;  // what a failure of the step is reported under
};

namespace {

using Step = PlayerChange::Step;
namespace fs = std::filesystem;

constexpr char kMagic[] = "TTJRNL01";  // 8 bytes at the start of every journal
constexpr std::size_t kMagicSize = 8;
constexpr std::size_t kChecksumSize = 8;
constexpr std::size_t kMostJournalBytes = std::size_t{64} << 20;
constexpr char kPlayerFile[] = "player.dat";
constexpr char kHighScoreFile[] = "highscor.dat";
constexpr char kRecoverOperation[] = "recover_player_journal";

bool commit_running = false;

// Marks a commit or a replay as running for as long as it lives.
class Running {
 public:
  Running() : was_(std::exchange(commit_running, true)) {}
  ~Running() { commit_running = was_; }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

 private:
  bool was_;
};

std::uint64_t checksum(const std::string& bytes, std::size_t size) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;  // FNV-1a
  for (std::size_t k = 0; k < size; ++k) {
    hash ^= static_cast<unsigned char>(bytes[k]);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

bool file_exists(const std::string& path) {
  std::error_code error;
  return fs::exists(path, error) || error;
}

// A path inside the door directory as the journal keeps it: relative, without "..".
bool is_door_path(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) {
    return false;
  }
  const fs::path p(path);
  return p.is_relative() &&
         std::none_of(p.begin(), p.end(), [](const fs::path& part) { return part == ".."; });
}

// The game's path (absolute under the current directory, or relative) as the journal keeps it;
// unchanged when it lies outside, which commit then refuses.
std::string door_path(const char* path) {
  const fs::path given = fs::path(path).lexically_normal();
  if (given.is_relative()) {
    return given.generic_string();
  }
  std::error_code error;
  const fs::path here = fs::current_path(error);
  const std::string inside =
      error ? std::string() : given.lexically_relative(here).generic_string();
  return is_door_path(inside) ? inside : std::string(path);
}

// --- The journal's bytes (docs/money.md): little-endian numbers, texts with a 16-bit length.

template <typename Number>
void put(std::string& out, Number value) {
  char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  out.append(bytes, sizeof value);
}

void put_text(std::string& out, const std::string& text) {
  put(out, static_cast<std::uint16_t>(text.size()));
  out += text;
}

class Reader {
 public:
  explicit Reader(const std::string& bytes, std::size_t end) : bytes_(bytes), end_(end) {}
  template <typename Number>
  Number take() {
    Number value{};
    if (has(sizeof value)) {
      std::memcpy(&value, bytes_.data() + at_, sizeof value);
      at_ += sizeof value;
    }
    return value;
  }
  std::string take_bytes(std::size_t size) {
    if (!has(size)) {
      return {};
    }
    at_ += size;
    return bytes_.substr(at_ - size, size);
  }
  std::string take_text() { return take_bytes(take<std::uint16_t>()); }
  bool is_whole() const { return ok_ && at_ == end_; }  // everything read, nothing left over
  bool ok() const { return ok_; }

 private:
  bool has(std::size_t size) {
    ok_ = ok_ && size <= end_ - at_;
    return ok_;
  }
  const std::string& bytes_;
  std::size_t end_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

std::string encode(std::uint32_t record, const std::string& operation,
                   const std::vector<Step>& steps) {
  std::string out(kMagic, kMagicSize);
  put(out, record);
  put(out, static_cast<std::uint32_t>(steps.size()));
  put(out, std::uint64_t{0});  // the whole journal's length, filled in below
  put_text(out, operation);
  for (const Step& step : steps) {
    put(out, static_cast<std::uint8_t>(step.kind));
    put_text(out, step.path);
    put_text(out, step.operation);
    put(out, step.offset);
    put(out, step.length);
    put(out, static_cast<std::uint32_t>(step.bytes.size()));
    out += step.bytes;
  }
  const std::uint64_t length = out.size() + kChecksumSize;
  std::memcpy(out.data() + kMagicSize + 8, &length, sizeof length);
  put(out, checksum(out, out.size()));
  return out;
}

// A journal as it was read.
struct Journal {
  std::uint32_t record = 0;
  std::string operation;
  std::vector<Step> steps;
};

bool is_known_step(const Step& step) {
  switch (step.kind) {
    case StepKind::Write:
    case StepKind::Remove:
      return true;
    case StepKind::PlayerRecord:
      return step.path == kPlayerFile && step.bytes.size() == sizeof(PlayerData);
    case StepKind::HighScore:
      return step.path == kHighScoreFile && step.bytes.size() == sizeof(hscore);
  }
  return false;
}

// Whether bytes are a whole journal (sealed, every step readable and inside the door directory).
bool decode(const std::string& bytes, Journal* journal) {
  if (bytes.size() < kMagicSize + kChecksumSize || bytes.compare(0, kMagicSize, kMagic) != 0) {
    return false;
  }
  const std::size_t end = bytes.size() - kChecksumSize;
  std::uint64_t sealed = 0;
  std::memcpy(&sealed, bytes.data() + end, sizeof sealed);
  if (sealed != checksum(bytes, end)) {
    return false;
  }
  Reader in(bytes, end);
  in.take_bytes(kMagicSize);
  journal->record = in.take<std::uint32_t>();
  const auto count = in.take<std::uint32_t>();
  const auto length = in.take<std::uint64_t>();
  journal->operation = in.take_text();
  for (std::uint32_t k = 0; k < count && in.ok(); ++k) {
    Step step;
    step.kind = static_cast<StepKind>(in.take<std::uint8_t>());
    step.path = in.take_text();
    step.operation = in.take_text();
    step.offset = in.take<std::int64_t>();
    step.length = in.take<std::int64_t>();
    step.bytes = in.take_bytes(in.take<std::uint32_t>());
    if (!is_known_step(step) || !is_door_path(step.path) || step.offset < 0) {
      return false;
    }
    journal->steps.push_back(std::move(step));
  }
  return in.is_whole() && length == bytes.size();
}

// --- Making the steps.

// What the steps changed beyond the files' bytes: the directories whose entries to sync.
using Directories = std::map<std::string, std::string>;  // directory -> a path in it

void note_directory(Directories& directories, const std::string& path) {
  directories.emplace(fs::path(path).parent_path().generic_string(), path);
}

// Each returns false once a failure was reported (the session is ending).
bool make_write(const Step& step, Directories& directories) {
  const bool existed = file_exists(step.path);
  HeldFile file = step.kind == StepKind::PlayerRecord ? HeldFile::open(step.path.c_str(), "rb+")
                                                      : HeldFile::open_to_update(step.path.c_str());
  const char* operation = step.operation.c_str();
  if (!file) {
    FileError(5, step.path.c_str(), operation, file.fault());
    return false;
  }
  const bool is_written =
      file.write_at(static_cast<long>(step.offset), step.bytes.data(), step.bytes.size()) &&
      (step.length < 0 || file.size() == step.length ||
       file.truncate(static_cast<long>(step.length))) &&
      file.sync();
  if (!is_written) {
    FileError(file, 3, operation);
    return false;
  }
  if (!existed) {
    note_directory(directories, step.path);
  }
  return true;
}

bool make_step(const Step& step, bool is_replay, Directories& directories) {
  switch (step.kind) {
    case StepKind::Write:
    case StepKind::PlayerRecord:
      return make_write(step, directories);
    case StepKind::Remove:
      if (file_exists(step.path)) {
        remove_data_file(step.path.c_str());
        note_directory(directories, step.path);
      }
      return true;
    case StepKind::HighScore: {
      hscore entry{};
      std::memcpy(&entry, step.bytes.data(), sizeof entry);
      // A week's list is begun again by its first update; an entry of a week that is over would
      // begin it again with that entry, so it is left out.
      if (!is_replay ||
          calendar_from_file(entry.LastTimePlayed) >= week_start_s(door::calendar_now_s())) {
        merge_high_score(entry);
        note_directory(directories, step.path);  // the list is replaced by a rename
      }
      return true;
    }
  }
  return true;
}

bool make_steps(const std::vector<Step>& steps, bool is_replay) {
  Directories directories;
  for (const Step& step : steps) {
    if (!make_step(step, is_replay, directories)) {
      return false;
    }
  }
  for (const auto& [directory, path] : directories) {
    if (const door::FileFault fault = door::sync_directory(path.c_str());
        fault != door::FileFault::None) {
      FileError(3, directory.empty() ? "." : directory.c_str(), steps.front().operation.c_str(),
                fault);
      return false;
    }
  }
  return true;
}

// Removes the journal once its change is made; false after a failure was reported: a journal left
// behind would make a later replay undo what came after it.
bool remove_journal(const std::string& path, const char* operation) {
  door::FileFault fault = door::remove_file(path.c_str());
  if (fault == door::FileFault::None || fault == door::FileFault::Missing) {
    fault = door::sync_directory(path.c_str());
  }
  if (fault != door::FileFault::None) {
    FileError(3, path.c_str(), operation, fault);
    return false;
  }
  return true;
}

// Each placed append gets the offset after the file's last whole record, counting the appends to
// the same file placed before it.
void place_appends(std::vector<Step>& steps) {
  std::map<std::string, std::int64_t> ends;
  for (Step& step : steps) {
    if (step.record_size <= 0) {
      continue;
    }
    auto [end, is_new] = ends.try_emplace(step.path, 0);
    if (is_new) {
      std::error_code error;
      const std::uintmax_t size = fs::file_size(step.path, error);
      end->second = error ? 0 : static_cast<std::int64_t>(size);
    }
    step.offset = end->second - end->second % step.record_size;
    step.length = step.offset + static_cast<std::int64_t>(step.bytes.size());
    step.record_size = 0;
    end->second = step.length;
  }
}

// The player record's name as stored now: Missing when there is no such record.
enum class Owner { Same, Other, Unreadable };

Owner record_owner(const Step& step) {
  HeldFile file = HeldFile::open(kPlayerFile, "rb");
  if (!file) {
    return file_exists(kPlayerFile) ? Owner::Unreadable : Owner::Other;
  }
  PlayerData stored{};
  PlayerData after{};
  std::memcpy(&after, step.bytes.data(), sizeof after);
  if (!file.read_at(static_cast<long>(step.offset), &stored, sizeof stored)) {
    return Owner::Other;
  }
  return std::strncmp(stored.Name, after.Name, sizeof stored.Name) == 0 ? Owner::Same
                                                                        : Owner::Other;
}

// What the journal's bytes are worth for record: a sealed journal of another record, or one whose
// player record now holds someone else, is not replayed.
JournalState judge(const std::string& bytes, std::uint32_t record, Journal* journal,
                   std::string* why) {
  if (!decode(bytes, journal)) {
    *why = "torn (cut short before it was written whole); nothing of it had been made";
    return JournalState::Torn;
  }
  if (journal->record != record) {
    *why = "about record " + std::to_string(journal->record);
    return JournalState::Torn;
  }
  for (const Step& step : journal->steps) {
    if (step.kind == StepKind::PlayerRecord && record_owner(step) == Owner::Other) {
      *why = "for a player record that now holds someone else";
      return JournalState::Torn;
    }
  }
  return JournalState::Complete;
}

// Holds the journal of record and reads it whole; nothing held when there is none. A journal that
// is there but cannot be held or read is reported when must_reach.
HeldFile read_journal(const std::string& path, std::string* bytes, bool must_reach) {
  HeldFile file = HeldFile::open(path.c_str(), "rb");
  const long size = file ? file.size() : -1;
  if (file && size >= 0) {
    bytes->resize(static_cast<std::size_t>(std::min<long>(size, kMostJournalBytes + 1)));
    if (bytes->empty() || file.read_at(0, bytes->data(), bytes->size())) {
      return file;
    }
  }
  if (must_reach && (file || file.fault() != door::FileFault::Missing)) {
    FileError(file ? 4 : 5, path.c_str(), kRecoverOperation, file.fault());
  }
  return {};
}

void log_journal(const std::string& path, const std::string& what) {
  door::log_line(("Journal " + path + ": " + what).c_str());
}

}  // namespace

PlayerChange::PlayerChange(std::uint32_t record) : record_(record) {}

PlayerChange::~PlayerChange() = default;

void PlayerChange::save_player(const PlayerData& player, const char* operation) {
  if (record_ == kSeveralPlayers) {
    return;  // record 0 is player.dat's header, never a player
  }
  Step step;
  step.kind = StepKind::PlayerRecord;
  step.path = kPlayerFile;
  step.offset = static_cast<std::int64_t>(record_) * static_cast<std::int64_t>(sizeof player);
  step.bytes.assign(reinterpret_cast<const char*>(&player), sizeof player);
  step.operation = operation;
  steps_.push_back(std::move(step));
}

void PlayerChange::write(const char* path, long offset, const void* data, std::size_t size,
                         const char* operation) {
  Step step;
  step.path = door_path(path);
  step.offset = offset;
  step.bytes.assign(static_cast<const char*>(data), size);
  step.operation = operation;
  steps_.push_back(std::move(step));
}

void PlayerChange::append(const char* path, const void* record, std::size_t size,
                          const char* operation) {
  write(path, 0, record, size, operation);
  steps_.back().record_size = static_cast<std::int64_t>(size);
}

void PlayerChange::replace(const char* path, const void* data, std::size_t size,
                           const char* operation) {
  write(path, 0, data, size, operation);
  steps_.back().length = static_cast<std::int64_t>(size);
}

void PlayerChange::remove(const char* path) {
  Step step;
  step.kind = StepKind::Remove;
  step.path = door_path(path);
  step.operation = "remove";
  steps_.push_back(std::move(step));
}

void PlayerChange::merge_high_score(const hscore& entry) {
  Step step;
  step.kind = StepKind::HighScore;
  step.path = kHighScoreFile;
  step.bytes.assign(reinterpret_cast<const char*>(&entry), sizeof entry);
  step.operation = "UpdateHighScores";
  steps_.push_back(std::move(step));
}

bool PlayerChange::empty() const {
  return steps_.empty();
}

void PlayerChange::commit(const char* operation) {
  if (steps_.empty() || commit_running) {
    return;
  }
  const Running running;
  for (const Step& step : steps_) {
    if (!is_door_path(step.path)) {
      FileError(5, step.path.c_str(), step.operation.c_str());
      return;
    }
  }
  place_appends(steps_);
  const std::string path = player_journal_path(record_);
  const std::string bytes = encode(record_, operation, steps_);
  HeldFile journal = HeldFile::create_new(path.c_str());
  if (!journal && journal.fault() == door::FileFault::Missing) {
    std::error_code error;
    fs::create_directories(fs::path(path).parent_path(), error);
    journal = HeldFile::create_new(path.c_str());
  }
  if (!journal && journal.fault() == door::FileFault::Exists) {
    recover_player_journal(record_);  // left by a session that could not finish its change
    journal = HeldFile::create_new(path.c_str());
  }
  if (!journal) {
    FileError(5, path.c_str(), operation, journal.fault());
    return;
  }
  door::FileFault fault = door::FileFault::None;
  if (!journal.write_at(0, bytes.data(), bytes.size()) || !journal.sync()) {
    fault = journal.fault();
  }
  journal.close();
  if (fault == door::FileFault::None) {
    fault = door::sync_directory(path.c_str());
  }
  if (fault != door::FileFault::None) {
    door::remove_file(path.c_str());  // not whole or not durable: nothing of the change is made
    FileError(3, path.c_str(), operation, fault);
    return;
  }
  if (make_steps(steps_, false) && remove_journal(path, operation)) {
    steps_.clear();
  }
}

JournalState recover_player_journal(std::uint32_t record) {
  const Running running;
  const std::string path = player_journal_path(record);
  std::string bytes;
  HeldFile held = read_journal(path, &bytes, true);
  if (!held) {
    return JournalState::None;
  }
  Journal journal;
  std::string why;
  if (judge(bytes, record, &journal, &why) == JournalState::Torn) {
    if (remove_journal(path, kRecoverOperation)) {
      log_journal(path, why + "; dropped");
    }
    return JournalState::Torn;
  }
  if (!make_steps(journal.steps, true)) {
    return JournalState::Complete;  // reported; the journal stays for the next access
  }
  // Removed while still held, so that a node waiting for it finds no journal once it gets it.
  if (remove_journal(path, kRecoverOperation)) {
    log_journal(path, "a change broken off (" + journal.operation + ") was made whole");
  }
  return JournalState::Complete;
}

JournalState peek_player_journal(std::uint32_t record) {
  std::string bytes;
  const HeldFile held = read_journal(player_journal_path(record), &bytes, false);
  if (!held) {
    return file_exists(player_journal_path(record)) ? JournalState::Complete : JournalState::None;
  }
  Journal journal;
  std::string why;
  return judge(bytes, record, &journal, &why);
}

std::vector<std::uint32_t> player_journal_records() {
  std::vector<std::uint32_t> records;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("temp", error)) {
    const std::string name = entry.path().filename().string();
    if (name == fs::path(player_journal_path(kSeveralPlayers)).filename().string()) {
      records.push_back(kSeveralPlayers);
      continue;
    }
    const std::size_t digits = name.find_first_not_of("0123456789");
    if (digits == 0 || digits > 9 || name[0] == '0' || name.substr(digits) != ".jnl") {
      continue;
    }
    records.push_back(static_cast<std::uint32_t>(std::stoul(name.substr(0, digits))));
  }
  std::sort(records.begin(), records.end());
  return records;
}

std::string player_journal_path(std::uint32_t record) {
  return record == kSeveralPlayers ? std::string("temp/players.jnl")
                                   : "temp/" + std::to_string(record) + ".jnl";
}

bool commit_in_progress() {
  return commit_running;
}

}  // namespace game
