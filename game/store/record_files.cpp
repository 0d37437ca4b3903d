// Record operations on horse.dat and player.dat: count, read and write one record by number, sort
// the whole file by name on disk and find the first record whose name begins with a text. One
// template serves both files; an Instance holds what differs (sizes, first data record, name order,
// the names that error reports carry). Every operation opens its file exclusively, does its work
// and closes it. The sort keeps two records and one pivot name in memory and reads every compared
// name from the file.
#include "store/record_files.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "store/shared_file.h"

namespace game {

namespace {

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

const Instance<HorseData> kHorses{"horse.dat",     0,         true,       &TempHorse,
                                  "SortHorseData", "qs_disk", "get_name", "FindRecord"};
const Instance<PlayerData> kPlayers{
    "player.dat",     1,           false,         &TempPlayer,
    "SortPlayerData", "qs_disk_p", "*get_name_p", "FindPlayerRecord"};

constexpr std::size_t kNameSize = 36;  // room for the longer of the two name fields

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

template <typename Record>
std::int32_t count_records(const Instance<Record>& in) {
  int handle = -1;
  std::FILE* stream = ExclusiveFileOpen(in.file, "rb", &handle);
  if (stream == nullptr) {
    return 0;
  }
  long size = 0;
  if (std::fseek(stream, 0, SEEK_END) == 0) {
    size = std::ftell(stream);
  }
  ExclusiveFileClose(stream, handle);
  return size > 0 ? static_cast<std::int32_t>(size / static_cast<long>(sizeof(Record))) : 0;
}

// A failed step: its FileError code and the operation it is reported under.
struct Failure {
  int code = 0;  // 0 = none; 6 seek, 4 read, 3 write
  const char* operation = nullptr;
};

// Closes the file before reporting, so that the report's wait and the session-end saves never find
// the file still held by this process.
void close_and_report(std::FILE* stream, int handle, const char* file, const Failure& failure) {
  ExclusiveFileClose(stream, handle);
  if (failure.code != 0) {
    FileError(failure.code, file, failure.operation);
  }
}

template <typename Record>
Failure read_record(std::FILE* stream, Record* record, long index, const char* operation) {
  if (index < 0 || std::fseek(stream, index * static_cast<long>(sizeof(Record)), SEEK_SET) != 0) {
    return {6, operation};
  }
  if (std::fread(record, sizeof(Record), 1, stream) != 1) {
    return {4, operation};
  }
  return {};
}

template <typename Record>
Failure write_record(std::FILE* stream, const Record* record, long index, const char* operation) {
  if (index < 0 || std::fseek(stream, index * static_cast<long>(sizeof(Record)), SEEK_SET) != 0) {
    return {6, operation};
  }
  if (std::fwrite(record, sizeof(Record), 1, stream) != 1 || std::fflush(stream) != 0) {
    return {3, operation};
  }
  return {};
}

template <typename Record>
void load_one(const Instance<Record>& in, Record* record, long index, const char* operation) {
  int handle = -1;
  std::FILE* stream = ExclusiveFileOpen(in.file, "rb", &handle);
  if (stream == nullptr) {
    FileError(5, in.file, operation);
    return;
  }
  close_and_report(stream, handle, in.file, read_record(stream, record, index, operation));
}

template <typename Record>
void store_one(const Instance<Record>& in, const Record* record, long index,
               const char* operation) {
  int handle = -1;
  std::FILE* stream = ExclusiveFileOpen(in.file, "rb+", &handle);
  if (stream == nullptr) {
    FileError(5, in.file, operation);
    return;
  }
  close_and_report(stream, handle, in.file, write_record(stream, record, index, operation));
}

// Reads record rec whole into the scratch record and returns its name field.
template <typename Record>
Failure get_name(const Instance<Record>& in, std::FILE* stream, long rec, const char** name) {
  const Failure failure = read_record(stream, in.scratch, rec, in.get_name_name);
  *name = in.scratch->Name;
  return failure;
}

// Sorts records left..right in place. The smaller part is sorted by recursion and the larger one by
// the loop, which keeps the depth logarithmic; the parts are disjoint, so the result is the same as
// sorting the left part first. Stops at the first file failure and returns it.
template <typename Record>
Failure qs_disk(const Instance<Record>& in, std::FILE* stream, long left, long right) {
  constexpr std::size_t kField = sizeof(Record::Name);
  while (left < right) {
    long i = left;
    long j = right;
    const char* name = nullptr;
    char pivot[kNameSize];
    if (Failure f = get_name(in, stream, (left + right) / 2, &name); f.code != 0) {
      return f;
    }
    std::memcpy(pivot, name, kField);
    do {
      for (;;) {
        if (Failure f = get_name(in, stream, i, &name); f.code != 0) {
          return f;
        }
        if (!(compare_names(name, pivot, kField, in.ignore_case) < 0 && i < right)) {
          break;
        }
        ++i;
      }
      for (;;) {
        if (Failure f = get_name(in, stream, j, &name); f.code != 0) {
          return f;
        }
        if (!(compare_names(name, pivot, kField, in.ignore_case) > 0 && j > left)) {
          break;
        }
        --j;
      }
      if (i <= j) {
        Record a;
        Record b;
        Failure f = read_record(stream, &a, i, in.qs_name);
        if (f.code == 0) {
          f = read_record(stream, &b, j, in.qs_name);
        }
        if (f.code == 0) {
          f = write_record(stream, &a, j, in.qs_name);
        }
        if (f.code == 0) {
          f = write_record(stream, &b, i, in.qs_name);
        }
        if (f.code != 0) {
          return f;
        }
        ++i;
        --j;
      }
    } while (i <= j);
    // What remains are the parts left..j and i..right.
    if (j - left < right - i) {
      if (left < j) {
        if (Failure f = qs_disk(in, stream, left, j); f.code != 0) {
          return f;
        }
      }
      left = i;
    } else {
      if (i < right) {
        if (Failure f = qs_disk(in, stream, i, right); f.code != 0) {
          return f;
        }
      }
      right = j;
    }
  }
  return {};
}

template <typename Record>
void sort_file(const Instance<Record>& in, std::int32_t count) {
  int handle = -1;
  std::FILE* stream = ExclusiveFileOpen(in.file, "rb+", &handle);
  if (stream == nullptr) {
    FileError(5, in.file, in.sort_name);
    return;
  }
  close_and_report(stream, handle, in.file,
                   qs_disk(in, stream, in.first, static_cast<long>(count) - 1));
}

template <typename Record, typename Index>
int find_record(const Instance<Record>& in, const char* search, Record* record, Index* index,
                std::int32_t max_index) {
  *index = static_cast<Index>(in.first);
  int handle = -1;
  std::FILE* stream = ExclusiveFileOpen(in.file, "rb", &handle);
  if (stream == nullptr) {
    FileError(5, in.file, in.find_name);
    return 0;
  }
  int found = 0;
  Failure failure;
  while (static_cast<long>(*index) < static_cast<long>(max_index) && found == 0) {
    failure = read_record(stream, record, static_cast<long>(*index), in.find_name);
    if (failure.code != 0) {
      break;
    }
    if (begins_with(record->Name, sizeof record->Name, search)) {
      found = 1;
    } else {
      ++*index;
    }
  }
  close_and_report(stream, handle, in.file, failure);
  return found;
}

}  // namespace

std::int32_t HowManyHorses() {
  return count_records(kHorses);
}

void GetHorseRecord(HorseData* record, std::int32_t* index) {
  load_one(kHorses, record, *index, "GetHorseRecord");
}

void PutHorseRecord(HorseData* record, std::int32_t* index) {
  store_one(kHorses, record, *index, "PutHorseRecord");
}

std::int32_t HowManyPlayers() {
  return count_records(kPlayers);
}

int LoadPlayerRecord(PlayerData* record, std::uint32_t* index) {
  load_one(kPlayers, record, static_cast<long>(*index), "LoadPlayerRecord");
  return 0;
}

int SavePlayerRecord(PlayerData* record, std::uint32_t* index) {
  store_one(kPlayers, record, static_cast<long>(*index), "SavePlayerRecord");
  return 0;
}

void SortHorseData() {
  sort_file(kHorses, HowManyHorses());
}

void SortPlayerData() {
  sort_file(kPlayers, HowManyPlayers());
}

int FindRecord(const char* search, HorseData* record, std::int32_t* index, std::int32_t max_index) {
  return find_record(kHorses, search, record, index, max_index);
}

int FindPlayerRecord(const char* search, PlayerData* record, std::uint32_t* index,
                     std::int32_t max_index) {
  return find_record(kPlayers, search, record, index, max_index);
}

int compare_horse_names(const char* a, const char* b) {
  return compare_names(a, b, sizeof(HorseData::Name), kHorses.ignore_case);
}

bool is_deleted_name(const char* name) {
  return compare_names(name, kDeletedName, sizeof kDeletedName, true) == 0;
}

}  // namespace game
