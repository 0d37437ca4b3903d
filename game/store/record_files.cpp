// The shared record files. The two databases, horse.dat and player.dat: one record at a time, the
// on-disk sort, the prefix search and the whole operations of the race, the login and the editors;
// both share one template, and an Instance holds what differs (sizes, first data record, name
// order, the names that error reports carry). The sort keeps two records and one pivot name in
// memory and reads every compared name from the file. Then topthree.dat's lines and highscor.dat's
// list. Every operation holds its file for exactly as long as it runs and is built from the steps
// of record_steps.h.
#include "store/record_files.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "common/file_money.h"
#include "store/block_cache.h"
#include "store/record_steps.h"
#include "store/shared_file.h"
#include "store/staged_files.h"
#include "store/state.h"

namespace game {

using namespace record_steps;

namespace {

constexpr char kHorseFile[] = "horse.dat";
constexpr char kPackFile[] = "horse.new";
constexpr char kCardDir[] = "temp";           // where the day cards lie
constexpr char kStagingDir[] = "temp/cards";  // day cards staged for a new horse.dat
constexpr char kPlayerFile[] = "player.dat";
constexpr char kTopThreeFile[] = "topthree.dat";
constexpr char kScoreFile[] = "highscor.dat";
constexpr char kLogin[] = "ProcessPlayerDat";  // operation name of every login step

HorseData TempHorse;    // scratch record of the horse sort's name fetches
PlayerData TempPlayer;  // scratch record of the player sort's name fetches

template <typename Record>
struct Instance {
  const char* file;
  long first;        // first record that holds data
  bool ignore_case;  // name order of the sort
  Record* scratch;
  const char* sort_name;  // operation names in error reports
  const char* qs_name;
  const char* get_name_name;
  const char* find_name;
};

const Instance<HorseData> kHorses{kHorseFile,      0,         true,       &TempHorse,
                                  "SortHorseData", "qs_disk", "get_name", "FindRecord"};
const Instance<PlayerData> kPlayers{
    kPlayerFile,      1,           false,         &TempPlayer,
    "SortPlayerData", "qs_disk_p", "*get_name_p", "FindPlayerRecord"};

constexpr std::size_t kNameSize = 36;  // room for the longer of the two name fields

// ---- Names as the files compare them.

int fold(char c, bool ignore_case) {
  const auto u = static_cast<unsigned char>(c);
  return ignore_case ? std::tolower(u) : u;
}

// Compares two name fields of at most size bytes each, stopping at a zero byte; a name that fills
// its field without a terminator ends at the field's end.
int compare_names(const char* a, const char* b, std::size_t size, bool ignore_case) {
  for (std::size_t k = 0; k < size; ++k) {
    const int ca = fold(a[k], ignore_case);
    const int cb = fold(b[k], ignore_case);
    if (ca != cb) {
      return ca < cb ? -1 : 1;
    }
    if (ca == 0) {
      return 0;
    }
  }
  return 0;
}

// True when the name field begins with prefix, case ignored.
bool begins_with(const char* name, std::size_t size, const char* prefix) {
  for (std::size_t k = 0; prefix[k] != '\0'; ++k) {
    if (k >= size || fold(name[k], true) != fold(prefix[k], true)) {
      return false;
    }
  }
  return true;
}

// ---- The on-disk sort and the searches by name.

// Reads record rec whole into the scratch record and returns its name field.
template <typename Record>
Failure get_name(const Instance<Record>& in, HeldFile& file, long rec, const char** name) {
  const Failure failure = read_step(file, rec, in.scratch, in.get_name_name);
  *name = in.scratch->Name;
  return failure;
}

// Swaps records i and j (also when i == j, which writes the record back unchanged).
template <typename Record>
Failure swap_records(const Instance<Record>& in, HeldFile& file, long i, long j) {
  Record a;
  Record b;
  Failure f = read_step(file, i, &a, in.qs_name);
  if (f.code == 0) {
    f = read_step(file, j, &b, in.qs_name);
  }
  if (f.code == 0) {
    f = write_step(file, j, a, in.qs_name);
  }
  if (f.code == 0) {
    f = write_step(file, i, b, in.qs_name);
  }
  return f;
}

// The quicksort of both files, on whatever holds the records: a Sorter gives the name of record i
// (name) and swaps two records (swap), each returning a Failure, and says how names compare
// (kField, ignore_case). Records left..right are sorted in place. The smaller part is sorted by
// recursion and the larger one by the loop, which keeps the depth logarithmic; the parts are
// disjoint, so the result is the same as sorting the left part first. Stops at the first failure
// and returns it.
template <typename Sorter>
Failure quicksort(Sorter& sorter, long left, long right) {
  while (left < right) {
    long i = left;
    long j = right;
    const char* name = nullptr;
    char pivot[kNameSize];
    if (Failure f = sorter.name((left + right) / 2, &name); f.code != 0) {
      return f;
    }
    std::memcpy(pivot, name, Sorter::kField);
    const auto compare = [&sorter, &pivot](const char* n) {
      return compare_names(n, pivot, Sorter::kField, sorter.ignore_case);
    };
    do {
      for (;;) {
        if (Failure f = sorter.name(i, &name); f.code != 0) {
          return f;
        }
        if (!(compare(name) < 0 && i < right)) {
          break;
        }
        ++i;
      }
      for (;;) {
        if (Failure f = sorter.name(j, &name); f.code != 0) {
          return f;
        }
        if (!(compare(name) > 0 && j > left)) {
          break;
        }
        --j;
      }
      if (i <= j) {
        if (Failure f = sorter.swap(i, j); f.code != 0) {
          return f;
        }
        ++i;
        --j;
      }
    } while (i <= j);
    // What remains are the parts left..j and i..right.
    if (j - left < right - i) {
      if (left < j) {
        if (Failure f = quicksort(sorter, left, j); f.code != 0) {
          return f;
        }
      }
      left = i;
    } else {
      if (i < right) {
        if (Failure f = quicksort(sorter, i, right); f.code != 0) {
          return f;
        }
      }
      right = j;
    }
  }
  return {};
}

// The records of a held file, every compared name read from the file at that moment.
template <typename Record>
struct DiskSorter {
  static constexpr std::size_t kField = sizeof(Record::Name);
  const Instance<Record>& in;
  HeldFile& file;
  bool ignore_case;
  Failure name(long i, const char** out) { return get_name(in, file, i, out); }
  Failure swap(long i, long j) { return swap_records(in, file, i, j); }
};

template <typename Record>
Failure qs_disk(const Instance<Record>& in, HeldFile& file, long left, long right) {
  DiskSorter<Record> sorter{in, file, in.ignore_case};
  return quicksort(sorter, left, right);
}

// The player records' names alone, in memory, each with the number of the record it came from:
// sorted as qs_disk sorts the file, they give the order the sort leaves the records in.
struct PlayerNameSorter {
  static constexpr std::size_t kField = sizeof(PlayerData::Name);
  struct Entry {
    char name[kField];
    std::uint32_t record;
  };
  std::vector<Entry> entries;  // entries[k] stands at record k
  bool ignore_case = kPlayers.ignore_case;
  Failure name(long i, const char** out) {
    *out = entries[static_cast<std::size_t>(i)].name;
    return {};
  }
  Failure swap(long i, long j) {
    std::swap(entries[static_cast<std::size_t>(i)], entries[static_cast<std::size_t>(j)]);
    return {};
  }
};

// Copies every byte of from to the end of to, a block at a time.
bool copy_contents(HeldFile& from, HeldFile& to) {
  const long size = from.size();
  std::vector<char> chunk(static_cast<std::size_t>(BlockCache::kBlockSize));
  for (long at = 0; size >= 0 && at < size;) {
    const long count = size - at < BlockCache::kBlockSize ? size - at : BlockCache::kBlockSize;
    if (!from.read_at(at, chunk.data(), static_cast<std::size_t>(count)) ||
        !to.append(chunk.data(), static_cast<std::size_t>(count))) {
      return false;
    }
    at += count;
  }
  return size >= 0;
}

// Sorts a copy of the held file and puts it in the file's place in one rename, so that a process
// killed in the middle of the sort leaves the file as it was. False, with the file untouched, when
// there is no room for the copy or it could not be finished.
template <typename Record>
bool sort_in_copy(const Instance<Record>& in, HeldFile& file, std::int32_t count) {
  HeldFile copy = file.build_beside(nullptr, file.path());
  if (!copy) {
    return false;
  }
  copy.defer_writes();
  return copy_contents(file, copy) &&
         qs_disk(in, copy, in.first, static_cast<long>(count) - 1).code == 0 &&
         file.replace_with(copy);
}

template <typename Record>
void sort_file(const Instance<Record>& in, std::int32_t count) {
  HeldFile file = open_or_fail(in.file, "rb+", 5, in.sort_name);
  if (!file || sort_in_copy(in, file, count)) {
    return;
  }
  // No room for a copy: the file is sorted where it lies, its blocks written back as the cache
  // lets them go.
  file.defer_writes();
  Failure failure = qs_disk(in, file, in.first, static_cast<long>(count) - 1);
  if (failure.code == 0 && !file.flush()) {
    failure = {3, in.qs_name};
  }
  report(file, failure);
}

template <typename Record, typename Index>
int find_record(const Instance<Record>& in, const char* search, Record* record, Index* index,
                std::int32_t max_index) {
  *index = static_cast<Index>(in.first);
  HeldFile file = open_or_fail(in.file, "rb", 5, in.find_name);
  if (!file) {
    return 0;
  }
  Failure failure;
  const long at = scan(
      file, in.first, max_index, record,
      [search](const Record& r) { return begins_with(r.Name, sizeof r.Name, search); },
      in.find_name, &failure);
  *index = static_cast<Index>(at);
  report(file, failure);
  return failure.code == 0 && at < max_index ? 1 : 0;
}

// Whether one of the data records below max_index of the held file is named name, case ignored; a
// record that cannot be read ends the session through FileError 4.
template <typename Record>
bool name_stored(const Instance<Record>& in, HeldFile& file, const char* name,
                 std::int32_t max_index, const char* operation) {
  Record stored;
  Failure failure;
  const long at = scan(
      file, in.first, max_index, &stored,
      [name](Record& r) {
        r.Name[sizeof r.Name - 1] = '\0';
        return compare_names(r.Name, name, sizeof r.Name, true) == 0;
      },
      operation, &failure);
  if (failure.code != 0) {
    FileError(file, 4, operation);
    return false;
  }
  return at < max_index;
}

// ---- player.dat's money, header and the login's name match.

// Passes the record's cash and debt through check, one side of the money crossing.
void check_player_money(PlayerData& record, std::uint32_t index,
                        double (*check)(double, MoneyField, const char*)) {
  char where[48];
  std::snprintf(where, sizeof where, "%s record %u", kPlayerFile, index);
  record.CashOnHand = check(record.CashOnHand, MoneyField::Cash, where);
  record.TotalDebt = check(record.TotalDebt, MoneyField::Debt, where);
}

PlayerData header_record() {
  PlayerData header{};
  char text[sizeof(PlayerData)] = {};
  std::snprintf(text, sizeof text, "%s\r\n", kVersionLabel);
  std::memcpy(&header, text, sizeof header);
  return header;
}

// A stored name equals the caller's when it has the same characters up to its terminator; a field
// without a terminator never matches.
bool name_is_exactly(const PlayerData& record, const char* user_name) {
  const std::size_t length = std::strlen(user_name);
  return length < sizeof record.Name && std::memcmp(record.Name, user_name, length) == 0 &&
         record.Name[length] == '\0';
}

// Appends the records of source to out in the order given: a failed read is 4, a failed write 3.
Failure copy_in_order(HeldFile& source, HeldFile& out, const std::vector<std::int32_t>& order,
                      HorseData* buffer, const char* operation) {
  for (const std::int32_t record : order) {
    if (!source.read_record(record, buffer)) {
      return {4, operation};
    }
    if (!out.append(buffer, sizeof *buffer)) {
      return {3, operation};
    }
  }
  return {};
}

// A horse in the new order: the first kKeyBytes of its name as the order compares them (case
// folded, zeros past the end), and its record number. Equal keys of names that go on past the key
// are put in order by their whole names, read again from the file (equal names stay in file order).
struct OrderEntry {
  static constexpr std::size_t kKeyBytes = 16;
  unsigned char key[kKeyBytes];
  std::int32_t record;
};

OrderEntry order_entry(const HorseData& horse, long record) {
  OrderEntry entry{{}, static_cast<std::int32_t>(record)};
  for (std::size_t k = 0; k < OrderEntry::kKeyBytes && horse.Name[k] != '\0'; ++k) {
    entry.key[k] = static_cast<unsigned char>(fold(horse.Name[k], kHorses.ignore_case));
  }
  return entry;
}

bool key_before(const OrderEntry& a, const OrderEntry& b) {
  const int order = std::memcmp(a.key, b.key, OrderEntry::kKeyBytes);
  return order != 0 ? order < 0 : a.record < b.record;
}

// Puts entries[first..last), whose keys are equal and whose names go on past them, in the order of
// their whole names. False when a record cannot be read again.
bool order_by_whole_names(HeldFile& source, std::vector<OrderEntry>& entries, std::size_t first,
                          std::size_t last, HorseData* buffer) {
  struct Named {
    char name[sizeof(HorseData::Name)];
    std::int32_t record;
  };
  std::vector<Named> run;
  for (std::size_t k = first; k < last; ++k) {
    if (!source.read_record(entries[k].record, buffer)) {
      return false;
    }
    Named named{{}, entries[k].record};
    std::memcpy(named.name, buffer->Name, sizeof named.name);
    run.push_back(named);
  }
  std::sort(run.begin(), run.end(), [](const Named& a, const Named& b) {
    const int order = compare_names(a.name, b.name, sizeof a.name, kHorses.ignore_case);
    return order != 0 ? order < 0 : a.record < b.record;
  });
  for (std::size_t k = first; k < last; ++k) {
    entries[k].record = run[k - first].record;
  }
  return true;
}

// The new order of horse.dat for reorder_horse_file: old record numbers in name order (case
// ignored, equal names in file order), the deleted ones left out when drop_deleted. Only a key of
// each name is kept in memory, in room taken once for every record. *read counts the records read;
// it stops at the first that cannot be read.
std::vector<std::int32_t> new_horse_order(HeldFile& source, bool drop_deleted, HorseData* buffer,
                                          long* read) {
  std::vector<OrderEntry> entries;
  const long records = source.whole_records<HorseData>();
  entries.reserve(static_cast<std::size_t>(records > 0 ? records : 0));
  for (*read = 0; source.read_record(*read, buffer); ++*read) {
    if (!drop_deleted || !is_deleted_name(buffer->Name)) {
      entries.push_back(order_entry(*buffer, *read));
    }
  }
  std::sort(entries.begin(), entries.end(), key_before);
  for (std::size_t first = 0; first < entries.size();) {
    std::size_t last = first + 1;
    while (last < entries.size() &&
           std::memcmp(entries[first].key, entries[last].key, OrderEntry::kKeyBytes) == 0) {
      ++last;
    }
    if (last - first > 1 && entries[first].key[OrderEntry::kKeyBytes - 1] != 0 &&
        !order_by_whole_names(source, entries, first, last, buffer)) {
      *read = 0;  // reported as a failed read
      break;
    }
    first = last;
  }
  std::vector<std::int32_t> order;
  order.reserve(entries.size());
  for (const OrderEntry& entry : entries) {
    order.push_back(entry.record);
  }
  return order;
}

// A failed step of reorder_horse_file: its code, the file it names and why.
struct ReorderFailure {
  Failure failure;
  std::string file;
  door::FileFault why = door::FileFault::None;
};

// Writes the records of source to out in order and syncs it; read records were read, of max_index.
ReorderFailure build_in_order(HeldFile& source, HeldFile& out,
                              const std::vector<std::int32_t>& order, long read,
                              std::int32_t max_index, HorseData* buffer, const char* operation) {
  ReorderFailure failed{read < max_index ? Failure{4, operation}
                                         : copy_in_order(source, out, order, buffer, operation),
                        kPackFile, door::FileFault::None};
  if (failed.failure.code == 4) {
    failed.file = kHorseFile;
    failed.why = source.fault();
  } else if (failed.failure.code != 0 || !out.sync()) {
    failed.failure = {3, operation};
    failed.why = out.fault();
  }
  return failed;
}

// moved[old] is the new number of each of the read old records, -1 for one left out.
std::vector<std::int32_t> moves_of(const std::vector<std::int32_t>& order, long read) {
  std::vector<std::int32_t> moved(static_cast<std::size_t>(read), -1);
  for (std::size_t k = 0; k < order.size(); ++k) {
    moved[static_cast<std::size_t>(order[k])] = static_cast<std::int32_t>(k);
  }
  return moved;
}

// Stages what follows the new numbers, once the new file's name is on the disk: a staged card found
// beside horse.new after a kill is then always known to belong to a change that did not land.
ReorderFailure prepare_renumbering(HorseRenumbering& renumbering,
                                   const std::vector<std::int32_t>& moved, std::int32_t count,
                                   StagedFiles& staged, const char* operation) {
  if (const door::FileFault why = door::sync_directory(kPackFile); why != door::FileFault::None) {
    return {{3, operation}, kPackFile, why};
  }
  if (!renumbering.prepare(moved, count, staged) || !staged.sync()) {
    return {{3, operation}, staged.failed_path(), staged.fault()};
  }
  return {};
}

// ---- topthree.dat and highscor.dat.

// topthree.dat held for update; created empty first when it does not exist. Creating it by append
// never empties a file another node made in the meantime.
HeldFile open_top_three() {
  HeldFile file = HeldFile::open(kTopThreeFile, "rb+");
  if (!file && !file_exists(kTopThreeFile)) {
    HeldFile::open(kTopThreeFile, "ab").close();
    file = HeldFile::open(kTopThreeFile, "rb+");
  }
  return file;
}

// Reads the list's records into list; returns their count, or the number read before a failure.
int read_scores(HeldFile& file, hscore* list, const char* operation, Failure* failure) {
  const long records = file.whole_records<hscore>();
  // Records past the tenth are never written by the program; in a damaged file they are ignored.
  const int count =
      records < 0 ? 0 : (records < kMostHighScores ? static_cast<int>(records) : kMostHighScores);
  for (int i = 0; i < count; ++i) {
    *failure = read_step(file, i, &list[i], operation);
    if (failure->code != 0) {
      return i;
    }
    list[i].Name[sizeof list[i].Name - 1] = '\0';
    list[i].NetWorth = money_from_file(list[i].NetWorth, MoneyField::NetWorth, kScoreFile);
  }
  return count;
}

}  // namespace

// ---- horse.dat and player.dat, one record at a time.

std::int32_t HowManyHorses() {
  HeldFile file = HeldFile::open(kHorseFile, "rb");
  if (!file) {
    return 0;
  }
  // Only the holder of horse.dat builds horse.new, so one found now was left by a pack that was
  // broken off; the cards it staged go first, while horse.new still says they are to be dropped.
  finish_horse_renumbering();
  door::remove_file(kPackFile);
  const long count = file.whole_records<HorseData>();
  return count > 0 ? static_cast<std::int32_t>(count) : 0;
}

void GetHorseRecord(HorseData* record, std::int32_t* index) {
  load_one(kHorseFile, record, *index, "GetHorseRecord");
}

void PutHorseRecord(HorseData* record, std::int32_t* index) {
  store_one(kHorseFile, *record, *index, "PutHorseRecord");
}

std::int32_t HowManyPlayers() {
  return count_records<PlayerData>(kPlayerFile);
}

int LoadPlayerRecord(PlayerData* record, std::uint32_t* index) {
  if (load_one(kPlayerFile, record, static_cast<long>(*index), "LoadPlayerRecord")) {
    check_player_money(*record, *index, money_from_file);
  }
  return 0;
}

int SavePlayerRecord(PlayerData* record, std::uint32_t* index) {
  check_player_money(*record, *index, file_from_money);
  store_one(kPlayerFile, *record, static_cast<long>(*index), "SavePlayerRecord");
  return 0;
}

void SortHorseData() {
  sort_file(kHorses, HowManyHorses());
}

int FindRecord(const char* search, HorseData* record, std::int32_t* index, std::int32_t max_index) {
  return find_record(kHorses, search, record, index, max_index);
}

int FindPlayerRecord(const char* search, PlayerData* record, std::uint32_t* index,
                     std::int32_t max_index) {
  return find_record(kPlayers, search, record, index, max_index);
}

bool is_deleted_name(const char* name) {
  return compare_names(name, kDeletedName, sizeof kDeletedName, true) == 0;
}

// ---- horse.dat, whole operations.

bool update_horse(std::int32_t index, const std::function<bool(HorseData&)>& change,
                  const char* operation) {
  HeldFile file = open_or_fail(kHorseFile, "rb+", 5, operation);
  if (!file) {
    return false;
  }
  bool written = false;
  report(file, update_step<HorseData>(file, index, change, operation, &written));
  return written;
}

void update_every_horse(std::int32_t count, const std::function<void(HorseData&)>& change,
                        const char* operation) {
  HeldFile file = open_or_fail(kHorseFile, "rb+", 5, operation);
  if (!file) {
    return;
  }
  const auto change_and_write = [&change](HorseData& horse) {
    change(horse);
    return true;
  };
  for (long index = 0; index < count; ++index) {
    bool written = false;
    const Failure failure =
        update_step<HorseData>(file, index, change_and_write, operation, &written);
    if (failure.code != 0) {
      report(file, failure);
      return;
    }
  }
}

bool append_horse(const HorseData& record, const char* operation) {
  return append_one(kHorseFile, record, 2, operation);
}

bool stored_horse_named(const char* name, std::int32_t max_index, const char* operation) {
  HeldFile file = HeldFile::open(kHorseFile, "rb");
  if (!file) {
    // Created by appending, so that a horse.dat made meanwhile by someone else is never emptied.
    if (!HeldFile::open(kHorseFile, "ab")) {
      FileError(5, kHorseFile, operation);
    }
    return false;
  }
  return name_stored(kHorses, file, name, max_index, operation);
}

int count_deleted_horses(std::int32_t max_index, int enough, const char* operation) {
  HeldFile file = open_or_fail(kHorseFile, "rb", 5, operation);
  if (!file) {
    return 0;
  }
  int deleted = 0;
  HorseData horse;
  Failure failure;
  scan(
      file, 0, max_index, &horse,
      [&deleted, enough](const HorseData& h) {
        deleted += is_deleted_name(h.Name) ? 1 : 0;
        return deleted >= enough;
      },
      operation, &failure);
  if (failure.code != 0) {
    FileError(file, 4, operation);
    return 0;
  }
  return deleted;
}

std::int32_t reorder_horse_file(bool drop_deleted, std::int32_t max_index, HorseData* buffer,
                                HorseRenumbering* renumbering, const char* operation,
                                const std::function<bool()>& may_reorder) {
  HeldFile source = open_or_fail(kHorseFile, "rb", 5, operation);
  if (!source) {
    return -1;
  }
  finish_horse_renumbering();
  if (may_reorder && !may_reorder()) {
    return kReorderLeft;
  }
  long read = 0;
  const std::vector<std::int32_t> order = new_horse_order(source, drop_deleted, buffer, &read);
  const auto count = static_cast<std::int32_t>(order.size());
  // Named from the start when cards are staged beside it: horse.new then says the change has not
  // landed (finish_horse_renumbering).
  HeldFile out = source.build_beside(kPackFile, kPackFile, renumbering != nullptr);
  if (!out) {
    source.close();
    FileError(5, kPackFile, operation, out.fault());
    return -1;
  }
  // The new file is written through the cache and on the disk before it takes horse.dat's place;
  // nothing is reported before it is gone.
  out.defer_writes();
  ReorderFailure failed = build_in_order(source, out, order, read, max_index, buffer, operation);
  // Declared after out, so that what it staged is dropped before horse.new goes.
  StagedFiles staged(kCardDir, kStagingDir);
  if (failed.failure.code == 0 && renumbering != nullptr) {
    failed = prepare_renumbering(*renumbering, moves_of(order, read), count, staged, operation);
  }
  if (failed.failure.code == 0 && !source.replace_with(out)) {
    failed = {{1, operation}, kHorseFile, source.fault()};  // the old horse.dat is still whole
  }
  if (failed.failure.code != 0) {
    staged.drop();
    out.close();
    source.close();
    FileError(failed.failure.code, failed.file.c_str(), operation, failed.why);
    return -1;
  }
  staged.mark_committed();
  // The new file stays held (out) until the cards are done: a node that opens horse.dat meanwhile
  // waits for it there.
  if (renumbering != nullptr) {
    if (door::sync_directory(kHorseFile) != door::FileFault::None) {
      FileError(out, 1, operation);  // the cards stay staged; the next holder puts them in place
      return -1;
    }
    renumbering->complete(staged);
  }
  return count;
}

bool horse_renumbering_is_pending() {
  return has_staged_files(kStagingDir);
}

void finish_horse_renumbering() {
  if (!horse_renumbering_is_pending()) {
    return;
  }
  // horse.new still there: horse.dat was never replaced, and the cards staged for it are dropped.
  std::error_code error;
  const bool has_landed = !std::filesystem::exists(kPackFile, error) && !error;
  if (has_landed) {
    door::log_line("horse.dat: completing the renumbering of the day cards that was broken off");
  }
  finish_staged_files(kStagingDir, kCardDir, has_landed);
}

// ---- player.dat, the login and the player editor.

void ensure_player_file() {
  if (HeldFile::open(kPlayerFile, "rb")) {
    return;
  }
  HeldFile created = HeldFile::create_new(kPlayerFile);
  // A node that got in between the creation and the lock has already written the header.
  if (created && created.size() == 0 && !created.write_record(0, header_record())) {
    FileError(created, 3, kLogin);
  }
}

std::uint32_t find_or_add_player(const PlayerData& newcomer, bool* found,
                                 const HeldPlayersFn& first) {
  *found = false;
  HeldFile file = open_or_fail(kPlayerFile, "rb+", 5, kLogin);
  if (file && first && first(file)) {
    file.close();
    file = open_or_fail(kPlayerFile, "rb+", 5, kLogin);
  }
  if (!file) {
    return 0;
  }
  // The search and the addition are one hold of the file: a node that logs the same new caller
  // in at the same moment waits, then finds the record this one added.
  long records = file.whole_records<PlayerData>();
  PlayerData record;
  Failure failure;
  const long at = scan(
      file, 1, records, &record,
      [&newcomer](const PlayerData& r) { return name_is_exactly(r, newcomer.Name); }, kLogin,
      &failure);
  if (failure.code != 0) {
    report(file, failure);
    return 0;
  }
  if (at < records) {
    *found = true;
    return static_cast<std::uint32_t>(at);
  }
  bool written = true;
  if (records < 1) {
    written = file.write_record(0, header_record());
    records = 1;
  }
  if (!written || !file.write_record(records, newcomer)) {
    FileError(file, 3, kLogin);
    return 0;
  }
  return static_cast<std::uint32_t>(records);
}

bool stored_player_named(const char* name, std::int32_t max_index, const char* operation) {
  HeldFile file = open_or_fail(kPlayerFile, "rb", 5, operation);
  return file && name_stored(kPlayers, file, name, max_index, operation);
}

bool replace_player_if_unchanged(std::uint32_t index, const PlayerData& expected,
                                 PlayerData replacement) {
  const char* operation = "SavePlayerRecord";
  HeldFile file = open_or_fail(kPlayerFile, "rb+", 5, operation);
  if (!file) {
    return false;
  }
  check_player_money(replacement, index, file_from_money);
  bool is_unchanged = false;
  const auto change = [&](PlayerData& stored) {
    check_player_money(stored, index, money_from_file);
    is_unchanged = std::memcmp(stored.Name, expected.Name, sizeof stored.Name) == 0 &&
                   stored.LastTimePlayed == expected.LastTimePlayed &&
                   stored.CashOnHand == expected.CashOnHand &&
                   stored.TotalDebt == expected.TotalDebt &&
                   stored.NewbieHelp == expected.NewbieHelp;
    stored = replacement;
    return is_unchanged;
  };
  bool written = false;
  report(file,
         update_step<PlayerData>(file, static_cast<long>(index), change, operation, &written));
  return written;
}

// ---- topthree.dat.

std::uint32_t store_top_three_line(const TopThreeData& line) {
  const char* operation = "SaveTopThreeLine";
  HeldFile file = open_top_three();
  if (!file) {
    FileError(5, kTopThreeFile, operation, file.fault());
    return 0;
  }
  const long count = file.whole_records<TopThreeData>();
  if (count < 0) {
    FileError(file, 6, operation);
    return 0;
  }
  TopThreeData existing;
  Failure failure;
  const long position = scan(
      file, 0, count, &existing, [](const TopThreeData& r) { return r.Used == 0; }, operation,
      &failure);
  if (failure.code == 0) {
    failure = write_step(file, position, line, operation);
  }
  report(file, failure);
  return failure.code == 0 ? static_cast<std::uint32_t>(position) : 0;
}

bool read_top_three_line(std::uint32_t line, TopThreeData* out, const char* operation) {
  return load_one(kTopThreeFile, out, static_cast<long>(line), operation);
}

void release_top_three_line(std::uint32_t line, const char* operation, bool must_reach) {
  if (!file_exists(kTopThreeFile)) {
    return;  // the histories were cleared with the file; nothing refers to it any more
  }
  HeldFile file = HeldFile::open(kTopThreeFile, "rb+");
  if (!file) {
    if (must_reach) {
      FileError(5, kTopThreeFile, operation);
    }
    return;
  }
  const long count = file.whole_records<TopThreeData>();
  if (count >= 0 && static_cast<long>(line) >= count) {
    return;  // a reference to no line: nothing to release
  }
  Failure failure{6, operation};
  if (count >= 0) {
    bool written = false;
    const auto one_fewer = [](TopThreeData& r) {
      if (r.Used == 0) {
        return false;  // already free; never wrapped round
      }
      --r.Used;
      return true;
    };
    failure = update_step<TopThreeData>(file, line, one_fewer, operation, &written);
  }
  // Nothing was written before a failure to read; only a failed write always counts.
  if (must_reach || failure.code == 3) {
    report(file, failure);
  }
}

void remove_top_three_file() {
  remove_data_file(kTopThreeFile);
}

// ---- highscor.dat.

bool update_high_score_file(const std::function<int(hscore* list, int count)>& change) {
  const char* operation = "UpdateHighScores";
  HeldFile file = HeldFile::open(kScoreFile, "ab+");
  if (!file) {
    // Held past the wait by another node: this update is skipped. Anything else (a read-only disk,
    // say) is reported, so that the sysop learns why the list never changes.
    if (file.fault() != door::FileFault::Held) {
      FileError(5, kScoreFile, operation, file.fault());
    }
    return false;
  }
  hscore list[kMostHighScores + 1] = {};
  Failure failure;
  const int count = read_scores(file, list, operation, &failure);
  if (failure.code == 0) {
    const int kept = change(list, count);
    for (int i = 0; i < kept; ++i) {
      list[i].NetWorth = file_from_money(list[i].NetWorth, MoneyField::NetWorth, kScoreFile);
    }
    if (!file.replace(list, sizeof(hscore) * static_cast<std::size_t>(kept))) {
      failure = {3, operation};
    }
  }
  report(file, failure);
  return failure.code == 0;
}

int read_high_score_file(hscore* list, const char* operation) {
  HeldFile file = open_or_fail(kScoreFile, "rb", 5, operation);
  if (!file) {
    return -1;
  }
  Failure failure;
  const int count = read_scores(file, list, operation, &failure);
  report(file, failure);
  return failure.code == 0 ? count : -1;
}

// ---- The pieces of the player sort.

std::vector<std::uint32_t> player_sort_order(HeldFile& players, long count) {
  PlayerNameSorter sorter;
  sorter.entries.resize(static_cast<std::size_t>(count > 0 ? count : 0));
  PlayerData record;
  for (long k = 1; k < count; ++k) {
    if (const Failure f = read_step(players, k, &record, kPlayers.qs_name); f.code != 0) {
      report(players, f);
      return {};
    }
    PlayerNameSorter::Entry& entry = sorter.entries[static_cast<std::size_t>(k)];
    std::memcpy(entry.name, record.Name, sizeof entry.name);
    entry.record = static_cast<std::uint32_t>(k);
  }
  quicksort(sorter, kPlayers.first, count - 1);
  std::vector<std::uint32_t> order(sorter.entries.size(), 0);
  for (std::size_t k = 1; k < order.size(); ++k) {
    order[k] = sorter.entries[k].record;
  }
  return order;
}

void sort_players_in_place(HeldFile& players, long count) {
  players.defer_writes();
  Failure failure = qs_disk(kPlayers, players, kPlayers.first, count - 1);
  if (failure.code == 0 && !players.flush()) {
    failure = {3, kPlayers.qs_name};
  }
  report(players, failure);
}

}  // namespace game
