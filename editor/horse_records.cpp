// File work of the horse editor. Each operation holds its file only while it runs, through the
// program's current-file pair fp/hFile (horse.new, held beside horse.dat while it is rewritten, has
// its own). Files are closed before FileError is called, so that nothing stays locked when the
// session ends. Sorting and packing write the whole new file before it replaces horse.dat in one
// rename, so a crash or a failed step at any moment leaves a complete horse.dat, old or new; the
// new order is worked out from the names alone, so only they are held in memory.
#include "horse_records.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/r250.h"
#include "editor_screen.h"
#include "store/day_mend.h"
#include "store/file_bytes.h"
#include "store/record_files.h"
#include "store/shared_file.h"
#include "store/state.h"

using namespace game;

namespace editor {

namespace {

constexpr char kHorseFile[] = "horse.dat";
constexpr char kPackFile[] = "horse.new";
constexpr char kTopThreeFile[] = "topthree.dat";
constexpr char kDayDir[] = "temp";

// Lowers Used of one top-three line by one. A line that cannot be opened, found or read is left
// alone (the history entry that named it goes anyway); a count already at 0 is not wrapped round.
void release_top_three_line(std::uint32_t line) {
  fp = ExclusiveFileOpen(kTopThreeFile, "rb+", &hFile);
  if (fp == nullptr) {
    return;
  }
  const long offset = static_cast<long>(line) * static_cast<long>(sizeof(TopThreeData));
  TopThreeData top{};
  if (std::fseek(fp, offset, SEEK_SET) != 0 || std::fread(&top, sizeof top, 1, fp) != 1 ||
      top.Used == 0) {
    ExclusiveFileClose(fp, hFile);
    return;
  }
  --top.Used;
  if (std::fseek(fp, offset, SEEK_SET) != 0) {
    ExclusiveFileClose(fp, hFile);
    FileError(6, kTopThreeFile, "DeleteHorseHistory");
    return;
  }
  const bool written = std::fwrite(&top, sizeof top, 1, fp) == 1;
  ExclusiveFileClose(fp, hFile);
  if (!written) {
    FileError(3, kTopThreeFile, "DeleteHorseHistory");
  }
}

// Counts deleted records from the start of horse.dat, stopping once the pack threshold is reached.
int count_deleted_horses(std::int32_t max_index) {
  fp = ExclusiveFileOpen(kHorseFile, "rb", &hFile);
  if (fp == nullptr) {
    FileError(5, kHorseFile, "PackHorseData");
    return 0;
  }
  int deleted = 0;
  HorseData horse;
  for (std::int32_t read = 0; read < max_index && deleted < editor::kPackThreshold; ++read) {
    if (std::fread(&horse, sizeof horse, 1, fp) != 1) {
      ExclusiveFileClose(fp, hFile);
      FileError(4, kHorseFile, "PackHorseData");
      return 0;
    }
    if (is_deleted_name(horse.Name)) {
      ++deleted;
    }
  }
  ExclusiveFileClose(fp, hFile);
  return deleted;
}

// The new order of horse.dat: old record numbers in name order (case ignored, equal names in file
// order), the deleted ones left out when packing.
std::vector<std::int32_t> new_order(std::FILE* held, bool drop_deleted, std::int32_t* read) {
  struct Entry {
    std::int32_t record;
    char name[sizeof(HorseData::Name)];
  };
  std::vector<Entry> entries;
  HorseData horse;
  for (*read = 0; std::fread(&horse, sizeof horse, 1, held) == 1; ++*read) {
    if (drop_deleted && is_deleted_name(horse.Name)) {
      continue;
    }
    Entry entry{*read, {}};
    std::memcpy(entry.name, horse.Name, sizeof entry.name);
    entries.push_back(entry);
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return compare_horse_names(a.name, b.name) < 0;
  });
  std::vector<std::int32_t> order;
  order.reserve(entries.size());
  for (const Entry& entry : entries) {
    order.push_back(entry.record);
  }
  return order;
}

// What went wrong while horse.new was written: the FileError code and the file, code 0 for nothing.
struct PackFailure {
  int code = 0;
  const char* file = nullptr;
};

// Writes the records of the held horse.dat to out in the order given.
PackFailure write_in_order(std::FILE* held, std::FILE* out, const std::vector<std::int32_t>& order,
                           HorseData* buffer) {
  for (const std::int32_t record : order) {
    if (std::fseek(held, static_cast<long>(record) * static_cast<long>(sizeof *buffer), SEEK_SET) !=
            0 ||
        std::fread(buffer, sizeof *buffer, 1, held) != 1) {
      return {4, kHorseFile};
    }
    if (std::fwrite(buffer, sizeof *buffer, 1, out) != 1) {
      return {3, kPackFile};
    }
  }
  if (std::fflush(out) != 0 || std::ferror(out) != 0) {
    return {3, kPackFile};
  }
  return {};
}

// Where each old record number went: -1 for a record left out. Old numbers past the file stay as
// they were (already damaged; the day's check redraws them).
std::vector<std::int32_t> new_numbers(const std::vector<std::int32_t>& order, std::int32_t read) {
  std::vector<std::int32_t> moved(static_cast<std::size_t>(read), -1);
  for (std::size_t k = 0; k < order.size(); ++k) {
    moved[static_cast<std::size_t>(order[k])] = static_cast<std::int32_t>(k);
  }
  return moved;
}

// A lineup carried over to the new numbers. A horse left out gets the number just past the new
// file, so that the day's check finds it gone and redraws the race (voiding its open tickets).
void renumber_lineup(Lineup& race, const std::vector<std::int32_t>& moved, std::int32_t count) {
  for (int s = 0; s < 12 && race.slot[s] != -1; ++s) {
    const std::int32_t old = race.slot[s];
    if (old >= 0 && static_cast<std::size_t>(old) < moved.size()) {
      race.slot[s] =
          moved[static_cast<std::size_t>(old)] < 0 ? count : moved[static_cast<std::size_t>(old)];
    }
  }
}

// The race-progress file names its race by the lineup, so it follows the card when it names the
// day's current race.
void renumber_progress(const DayFiles& files, const DayData& before, const DayData& after) {
  std::string bytes;
  if (read_whole_file(files.progress, bytes, sizeof(RaceProgressRecord) + 1) != ReadStatus::Read ||
      bytes.size() != sizeof(RaceProgressRecord) || before.RacesCompleted > 2) {
    return;
  }
  RaceProgressRecord progress{};
  std::memcpy(&progress, bytes.data(), sizeof progress);
  const Lineup& race = before.TodaysLineup[before.RacesCompleted];
  if (progress.race != before.RacesCompleted || progress.RaceTime != before.RaceTime ||
      std::memcmp(&progress.lineup, &race, sizeof race) != 0) {
    return;
  }
  progress.lineup = after.TodaysLineup[after.RacesCompleted];
  if (replace_whole_file(files.progress.c_str(), &progress, sizeof progress) != SaveResult::Saved) {
    FileError(3, files.progress.c_str(), "PackHorseData");
  }
}

// Carries every day file's card over to the new record numbers.
void renumber_day_files(const std::vector<std::int32_t>& moved, std::int32_t count) {
  for (const std::uint32_t record : day_file_records(kDayDir)) {
    const DayFiles files =
        day_files_for(std::string(kDayDir) + "/" + std::to_string(record) + ".dat");
    DayData day{};
    load_and_mend_day(files, count, record, nullptr, day, [&](DayData& d) {
      const DayData before = d;
      for (Lineup& race : d.TodaysLineup) {
        renumber_lineup(race, moved, count);
      }
      renumber_progress(files, before, d);
    });
  }
}

}  // namespace

void RandomizeFactors(HorseData* record) {
  std::int32_t* const factors[] = {&record->Factor_Speed,     &record->Factor_Constitution,
                                   &record->Factor_Endurance, &record->Factor_Raining,
                                   &record->Factor_Mud,       &record->Factor_Normal,
                                   &record->Factor_Dry};
  for (std::int32_t* factor : factors) {
    *factor = static_cast<std::int32_t>(r250n(101));
  }
}

void DeleteHorseHistory(HorseData* record) {
  for (HorseHistoricalData& entry : record->HorseHistory) {
    if (entry.RaceTime <= 0) {
      continue;
    }
    release_top_three_line(entry.TopThreeFinishers);
    entry = HorseHistoricalData{};
  }
}

void DeleteAllHistory(std::int32_t max_index) {
  fp = ExclusiveFileOpen(kHorseFile, "rb+", &hFile);
  if (fp == nullptr) {
    FileError(5, kHorseFile, "DeleteAllHistory");
    return;
  }
  HorseData horse;
  for (std::int32_t index = 0; index < max_index; ++index) {
    const long offset = static_cast<long>(index) * static_cast<long>(sizeof horse);
    int failed = 0;
    if (std::fseek(fp, offset, SEEK_SET) != 0) {
      failed = 6;
    } else if (std::fread(&horse, sizeof horse, 1, fp) != 1) {
      failed = 4;
    } else {
      std::memset(horse.HorseHistory, 0, sizeof horse.HorseHistory);
      if (std::fseek(fp, offset, SEEK_SET) != 0) {
        failed = 6;
      } else if (std::fwrite(&horse, sizeof horse, 1, fp) != 1) {
        failed = 3;
      }
    }
    if (failed != 0) {
      ExclusiveFileClose(fp, hFile);
      FileError(failed, kHorseFile, "DeleteAllHistory");
      return;
    }
  }
  ExclusiveFileClose(fp, hFile);
  std::remove(kTopThreeFile);
}

void PackHorseData(HorseData* record, std::int32_t* max_index) {
  if (*max_index <= 0 || count_deleted_horses(*max_index) < editor::kPackThreshold) {
    return;
  }
  reorder_horses(true, record, max_index);
}

void reorder_horses(bool drop_deleted, HorseData* buffer, std::int32_t* max_index) {
  const char* const function = drop_deleted ? "PackHorseData" : "SortHorseData";
  fp = ExclusiveFileOpen(kHorseFile, "rb", &hFile);
  if (fp == nullptr) {
    FileError(5, kHorseFile, function);
    return;
  }
  std::int32_t read = 0;
  const std::vector<std::int32_t> order = new_order(fp, drop_deleted, &read);
  int out_handle = -1;
  std::FILE* out = ExclusiveFileOpen(kPackFile, "wb", &out_handle);
  if (out == nullptr) {
    ExclusiveFileClose(fp, hFile);
    FileError(5, kPackFile, function);
    return;
  }
  // Records past max_index (a horse added by another editor meanwhile) are kept rather than lost.
  PackFailure failure =
      read < *max_index ? PackFailure{4, kHorseFile} : write_in_order(fp, out, order, buffer);
  // rename replaces horse.dat in one step; when it fails the old file is still whole.
  if (failure.code == 0 && std::rename(kPackFile, kHorseFile) != 0) {
    failure = {1, kHorseFile};
  }
  if (failure.code != 0) {
    // FileError ends the session, so horse.new goes before it is called.
    ExclusiveFileClose(out, out_handle);
    ExclusiveFileClose(fp, hFile);
    std::remove(kPackFile);
    FileError(failure.code, failure.file, function);
    return;
  }
  // The old file and the new one stay held until every card names the new numbers: a game that
  // opens horse.dat meanwhile waits for the new file.
  *max_index = static_cast<std::int32_t>(order.size());
  renumber_day_files(new_numbers(order, read), *max_index);
  ExclusiveFileClose(out, out_handle);
  ExclusiveFileClose(fp, hFile);
}

void sort_horses() {
  HorseData scratch{};
  std::int32_t count = HowManyHorses();
  if (count > 0) {
    reorder_horses(false, &scratch, &count);
  }
}

void store_new_horse(HorseData* record, std::int32_t* index, std::int32_t* max_index) {
  // The search matches by prefix, so a found name is checked to be the marker itself: a live horse
  // named "*DELETED* Something" is never overwritten. The file is sorted, so an exact marker, if
  // any, comes before every longer name that begins with it.
  HorseData scratch{};
  std::int32_t found = 0;
  if (*max_index > 0 && FindRecord(kDeletedName, &scratch, &found, *max_index) == 1 &&
      is_deleted_name(scratch.Name)) {
    PutHorseRecord(record, &found);
    *index = found;
    return;
  }
  fp = ExclusiveFileOpen(kHorseFile, "ab", &hFile);
  if (fp == nullptr) {
    FileError(2, kHorseFile, "HorseFileAdd");
    return;
  }
  const bool written = std::fwrite(record, sizeof *record, 1, fp) == 1;
  ExclusiveFileClose(fp, hFile);
  if (!written) {
    FileError(3, kHorseFile, "HorseFileAdd");
    return;
  }
  *index = *max_index;
  ++*max_index;
}

bool horse_name_stored(const char* name, std::int32_t max_index) {
  fp = ExclusiveFileOpen(kHorseFile, "rb", &hFile);
  if (fp == nullptr) {
    // Created by appending, so that a horse.dat made meanwhile by someone else is never emptied.
    fp = ExclusiveFileOpen(kHorseFile, "ab", &hFile);
    if (fp == nullptr) {
      FileError(5, kHorseFile, "HorseEditRecord");
    } else {
      ExclusiveFileClose(fp, hFile);
    }
    return false;
  }
  return name_in_open_file<HorseData>(name, 0, max_index, kHorseFile, "HorseEditRecord");
}

}  // namespace editor
