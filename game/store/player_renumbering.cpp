// The player sort with days. The sorted player.dat is built in a scratch file first; then the plan
// (every moved record's old and new number, and a hash of player.dat before and after) is written
// whole to temp/renumber.plan and synced. The files move in two rounds of renames, so that no file
// is ever renamed over another player's: first every moved record's files into temp/renumber/
// under their new numbers, then all of them back out into temp/. The plan says which round is
// under way (it is replaced whole, with a sync, between them). Last, the sorted player.dat takes
// the old one's place and the plan goes. Every step can be repeated: a file already moved is no
// longer where a round looks for it, and player.dat's hash tells whether it was sorted already, so
// whoever finds the plan completes the step exactly as the killed process would have.
#include "store/player_renumbering.h"

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "door.h"
#include "store/block_cache.h"
#include "store/file_bytes.h"
#include "store/player_journal.h"
#include "store/record_files.h"
#include "store/record_steps.h"
#include "store/records.h"
#include "store/shared_file.h"

namespace game {

using namespace record_steps;

namespace {

namespace fs = std::filesystem;

constexpr char kPlayerFile[] = "player.dat";
constexpr char kHorseFile[] = "horse.dat";
constexpr char kTempDir[] = "temp";
constexpr char kPlanPath[] = "temp/renumber.plan";
constexpr char kStagingDir[] = "temp/renumber";
constexpr char kOperation[] = "SortPlayerData";
constexpr char kMagic[8] = {'T', 'T', 'R', 'E', 'N', 'U', 'M', '1'};
constexpr std::size_t kMostPlanBytes = std::size_t{64} << 20;
// A player's files, named after his record number. His journal (.jnl) is not among them: a
// journal names its record inside, so the sort waits until none is left (reason_players_wait).
constexpr const char* kCarried[] = {".dat", ".bet", ".dbl", ".pay", ".run"};

struct Move {
  std::uint32_t from;
  std::uint32_t to;
};

struct Plan {
  std::uint32_t round = 1;     // 1: into the staging directory; 2: back out of it
  std::uint64_t old_hash = 0;  // content_hash of player.dat before the sort
  std::uint64_t new_hash = 0;  // and after it
  std::vector<Move> moves;     // every record whose number changes
};

// A hash of the whole contents of the held file (FNV-1a, 64 bits); 0 when it cannot be read.
std::uint64_t content_hash(HeldFile& file) {
  constexpr std::uint64_t kPrime = 1099511628211ULL;
  std::uint64_t hash = 14695981039346656037ULL;
  const long size = file.size();
  std::vector<char> chunk(static_cast<std::size_t>(BlockCache::kBlockSize));
  for (long at = 0; size >= 0 && at < size;) {
    const long count = size - at < BlockCache::kBlockSize ? size - at : BlockCache::kBlockSize;
    if (!file.read_at(at, chunk.data(), static_cast<std::size_t>(count))) {
      return 0;
    }
    for (long k = 0; k < count; ++k) {
      hash = (hash ^ static_cast<unsigned char>(chunk[static_cast<std::size_t>(k)])) * kPrime;
    }
    at += count;
  }
  return size >= 0 ? hash : 0;
}

// A new player.dat beside the held one, held, with its records in order and synced; nothing held
// when it cannot be made (no room, say). *hash is the new contents' content_hash.
HeldFile build_players_in_order(HeldFile& players, const std::vector<std::uint32_t>& order,
                                std::uint64_t* hash) {
  HeldFile copy = players.build_beside(nullptr, players.path());
  if (!copy) {
    return copy;
  }
  copy.defer_writes();
  PlayerData record;
  bool built = true;
  for (std::size_t k = 0; built && k < order.size(); ++k) {
    built = players.read_record(order[k], &record) && copy.append(&record, sizeof record);
  }
  // Anything past the last whole record goes along, as a sort leaves it.
  const long whole = static_cast<long>(order.size() * sizeof(PlayerData));
  const long size = players.size();
  if (built && size > whole) {
    std::string tail(static_cast<std::size_t>(size - whole), '\0');
    built =
        players.read_at(whole, tail.data(), tail.size()) && copy.append(tail.data(), tail.size());
  }
  if (!built || !copy.sync()) {
    copy.close();
    return {};
  }
  *hash = content_hash(copy);
  return copy;
}

template <typename Value>
void put(std::string& out, Value value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <typename Value>
bool take(const std::string& in, std::size_t* at, Value* value) {
  if (*at + sizeof *value > in.size()) {
    return false;
  }
  std::memcpy(value, in.data() + *at, sizeof *value);
  *at += sizeof *value;
  return true;
}

std::uint64_t fnv(const char* bytes, std::size_t size) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (std::size_t k = 0; k < size; ++k) {
    hash = (hash ^ static_cast<unsigned char>(bytes[k])) * 1099511628211ULL;
  }
  return hash;
}

std::string encode(const Plan& plan) {
  std::string out(kMagic, sizeof kMagic);
  put(out, plan.round);
  put(out, plan.old_hash);
  put(out, plan.new_hash);
  put(out, static_cast<std::uint32_t>(plan.moves.size()));
  for (const Move& move : plan.moves) {
    put(out, move.from);
    put(out, move.to);
  }
  put(out, fnv(out.data(), out.size()));
  return out;
}

bool decode(const std::string& in, Plan* plan) {
  std::uint64_t check = 0;
  if (in.size() < sizeof kMagic + sizeof check ||
      std::memcmp(in.data(), kMagic, sizeof kMagic) != 0) {
    return false;
  }
  std::memcpy(&check, in.data() + in.size() - sizeof check, sizeof check);
  std::size_t at = sizeof kMagic;
  std::uint32_t count = 0;
  if (fnv(in.data(), in.size() - sizeof check) != check || !take(in, &at, &plan->round) ||
      !take(in, &at, &plan->old_hash) || !take(in, &at, &plan->new_hash) ||
      !take(in, &at, &count) || in.size() != at + std::size_t{count} * 8 + sizeof check) {
    return false;
  }
  plan->moves.resize(count);
  for (Move& move : plan->moves) {
    take(in, &at, &move.from);
    take(in, &at, &move.to);
  }
  return true;
}

void write_plan(const Plan& plan) {
  const std::string bytes = encode(plan);
  door::FileFault why = door::make_directory(kTempDir);
  if (why == door::FileFault::None &&
      replace_whole_file(kPlanPath, bytes.data(), bytes.size(), &why) == SaveResult::Saved) {
    why = door::sync_directory(kPlanPath);
  }
  if (why != door::FileFault::None) {
    FileError(3, kPlanPath, kOperation, why);
  }
}

// The plan left in temp/, if any; one that cannot be read ends the session (FileError 4): the
// players' files may be half moved, and nobody may read them before it is completed.
bool read_plan(Plan* plan) {
  std::string bytes;
  const ReadStatus status = read_whole_file(kPlanPath, bytes, kMostPlanBytes);
  if (status == ReadStatus::Missing) {
    return false;
  }
  if (status == ReadStatus::Read && bytes.empty()) {
    // Made to be written whole, and killed before it was: no file had moved yet.
    remove_data_file(kPlanPath);
    return false;
  }
  if (status != ReadStatus::Read || !decode(bytes, plan)) {
    FileError(4, kPlanPath, kOperation);
    return false;
  }
  return true;
}

// The carried files in dir, by the record number they are named after: their extensions.
std::map<std::uint32_t, std::vector<const char*>> carried_files(const char* dir) {
  std::map<std::uint32_t, std::vector<const char*>> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    const std::string name = entry.path().filename().string();
    const std::size_t digits = name.find_first_not_of("0123456789");
    if (digits == 0 || digits == std::string::npos || digits > 9 || name[0] == '0') {
      continue;
    }
    for (const char* extension : kCarried) {
      if (name.compare(digits, std::string::npos, extension) == 0) {
        files[static_cast<std::uint32_t>(std::stoul(name.substr(0, digits)))].push_back(extension);
      }
    }
  }
  return files;
}

std::string path_in(const char* dir, std::uint32_t record, const char* extension) {
  return std::string(dir) + "/" + std::to_string(record) + extension;
}

void move_file(const std::string& from, const std::string& to) {
  const door::FileFault why = door::rename_file(from.c_str(), to.c_str());
  if (why != door::FileFault::None && why != door::FileFault::Missing) {
    FileError(3, from.c_str(), kOperation, why);
  }
}

void sync_both_directories() {
  for (const char* dir : {kStagingDir, kTempDir}) {
    const std::string inside = std::string(dir) + "/.";
    if (const door::FileFault why = door::sync_directory(inside.c_str());
        why != door::FileFault::None) {
      FileError(3, dir, kOperation, why);
    }
  }
}

// Round 1: every moved record's files into the staging directory under their new numbers.
void move_into_staging(const Plan& plan) {
  if (const door::FileFault why = door::make_directory(kStagingDir); why != door::FileFault::None) {
    FileError(5, kStagingDir, kOperation, why);
    return;
  }
  const auto files = carried_files(kTempDir);
  for (const Move& move : plan.moves) {
    const auto found = files.find(move.from);
    if (found == files.end()) {
      continue;
    }
    for (const char* extension : found->second) {
      move_file(path_in(kTempDir, move.from, extension), path_in(kStagingDir, move.to, extension));
    }
  }
  sync_both_directories();
}

// Round 2: everything in the staging directory back into temp/, where no moved record's files
// are left to be written over.
void move_out_of_staging() {
  for (const auto& [record, extensions] : carried_files(kStagingDir)) {
    for (const char* extension : extensions) {
      move_file(path_in(kStagingDir, record, extension), path_in(kTempDir, record, extension));
    }
  }
  sync_both_directories();
}

std::vector<std::uint32_t> order_of(const Plan& plan, long count) {
  std::vector<std::uint32_t> order(static_cast<std::size_t>(count > 0 ? count : 0));
  for (std::size_t k = 0; k < order.size(); ++k) {
    order[k] = static_cast<std::uint32_t>(k);
  }
  for (const Move& move : plan.moves) {
    if (move.to < order.size()) {
      order[move.to] = move.from;
    }
  }
  return order;
}

void publish(HeldFile& players, HeldFile& built) {
  if (!players.replace_with(built)) {
    FileError(players, 1, kOperation);
    return;
  }
  if (const door::FileFault why = door::sync_directory(kPlayerFile); why != door::FileFault::None) {
    FileError(3, kPlayerFile, kOperation, why);
  }
}

// Completes the plan from the round it names; built, when it holds anything, is the sorted
// player.dat already made.
void complete(HeldFile& players, Plan& plan, HeldFile& built) {
  if (plan.round == 1) {
    move_into_staging(plan);
    plan.round = 2;
    write_plan(plan);
  }
  move_out_of_staging();
  const std::uint64_t now = content_hash(players);
  if (now == plan.old_hash && now != plan.new_hash) {
    if (!built) {
      std::uint64_t hash = 0;
      built = build_players_in_order(players, order_of(plan, players.whole_records<PlayerData>()),
                                     &hash);
      if (!built || hash != plan.new_hash) {
        FileError(3, kPlayerFile, kOperation);
        return;
      }
    }
    publish(players, built);
  } else if (now != plan.new_hash) {
    // Changed by hand meanwhile: which order it is in cannot be told.
    FileError(4, kPlayerFile, kOperation);
    return;
  }
  door::remove_file(kPlanPath);
  if (const door::FileFault why = door::sync_directory(kPlanPath); why != door::FileFault::None) {
    FileError(3, kTempDir, kOperation, why);
  }
}

// The records whose number the order changes.
std::vector<Move> moves_of(const std::vector<std::uint32_t>& order) {
  std::vector<Move> moves;
  for (std::size_t k = 1; k < order.size(); ++k) {
    if (order[k] != k) {
      moves.push_back({order[k], static_cast<std::uint32_t>(k)});
    }
  }
  return moves;
}

bool carries_files(const std::vector<Move>& moves) {
  const auto files = carried_files(kTempDir);
  for (const Move& move : moves) {
    if (files.count(move.from) != 0) {
      return true;
    }
  }
  return false;
}

// Sorts the held player.dat; see sort_players_with_days.
PlayerSortResult sort_held(HeldFile& players) {
  if (std::string why = reason_players_wait(); !why.empty()) {
    return {false, why};
  }
  const long count = players.whole_records<PlayerData>();
  const std::vector<std::uint32_t> order = player_sort_order(players, count);
  Plan plan;
  plan.moves = moves_of(order);
  if (plan.moves.empty()) {
    return {true, ""};
  }
  const bool carries = carries_files(plan.moves);
  HeldFile built = build_players_in_order(players, order, &plan.new_hash);
  if (!built && carries) {
    return {false, "the disk has no room for a sorted copy of player.dat"};
  }
  if (!built) {
    sort_players_in_place(players, count);  // nobody's files to carry: as the sort always did
    return {true, ""};
  }
  if (!carries) {
    publish(players, built);
    return {true, ""};
  }
  plan.old_hash = content_hash(players);
  write_plan(plan);
  complete(players, plan, built);
  door::log_line(("player.dat sorted: " + std::to_string(plan.moves.size()) +
                  " players renumbered, their files in temp/ with them")
                     .c_str());
  return {true, ""};
}

std::string stored_name(const std::string& players, std::uint32_t record) {
  const std::size_t at = static_cast<std::size_t>(record) * sizeof(PlayerData);
  if (record == 0 || at + sizeof(PlayerData) > players.size()) {
    return "";
  }
  return {players.data() + at, strnlen(players.data() + at, sizeof(PlayerData::Name))};
}

}  // namespace

std::string reason_players_wait() {
  std::string why;
  for (const door::PlayerOnline& holder : door::players_online()) {
    if (!holder.is_this_process) {
      why += (why.empty() ? "" : ", ") + door::holder_text(holder);
    }
  }
  if (!why.empty()) {
    return why;
  }
  const std::vector<std::uint32_t> journals = player_journal_records();
  if (!journals.empty() || peek_player_journal(kSeveralPlayers) != JournalState::None) {
    return "a change of player " + std::to_string(journals.empty() ? 0 : journals.front()) +
           "'s files is still to be completed; it is at that player's next login";
  }
  return "";
}

bool recover_offline_journals(std::string* left) {
  constexpr std::int64_t kHoldWaitMs = 1000;
  recover_player_journal(kSeveralPlayers);
  std::string players;
  read_whole_file(kPlayerFile, players, kMostPlanBytes);
  left->clear();
  for (const std::uint32_t record : player_journal_records()) {
    const std::string name = stored_name(players, record);
    door::HoldResult result = door::HoldResult::Held;
    door::PlayerHold hold;
    if (!name.empty()) {
      hold = door::PlayerHold::take(name, door::HoldKind::Maintenance, kHoldWaitMs, &result);
    }
    if (result == door::HoldResult::Held) {
      recover_player_journal(record);
    } else {
      *left += (left->empty() ? "" : ", ") + name + " is playing";
    }
  }
  return left->empty();
}

void SortPlayerData() {
  sort_players_with_days();
}

PlayerSortResult sort_players_with_days() {
  if (std::string left; !recover_offline_journals(&left)) {
    return {false, left};
  }
  // horse.dat first, as the horse editor takes the two: its renumbering of cards reads every day
  // file, so it may not run while they move.
  HeldFile horses = HeldFile::open(kHorseFile, "rb");
  if (horses) {
    finish_horse_renumbering();  // a pack broken off: cards staged under the old player numbers
  }
  HeldFile players = open_or_fail(kPlayerFile, "rb+", 5, kOperation);
  if (!players) {
    return {};
  }
  if (finish_player_renumbering(players)) {
    players.close();
    players = open_or_fail(kPlayerFile, "rb+", 5, kOperation);
    if (!players) {
      return {};
    }
  }
  return sort_held(players);
}

bool finish_player_renumbering(HeldFile& players) {
  Plan plan;
  if (!read_plan(&plan)) {
    return false;
  }
  door::log_line("player.dat: completing a sort that was broken off");
  HeldFile none;
  complete(players, plan, none);
  return true;
}

void finish_player_renumbering() {
  if (!player_renumbering_is_pending()) {
    return;
  }
  HeldFile players = open_or_fail(kPlayerFile, "rb+", 5, kOperation);
  if (players) {
    finish_player_renumbering(players);
  }
}

bool player_renumbering_is_pending() {
  std::error_code error;
  return fs::exists(kPlanPath, error);
}

}  // namespace game
