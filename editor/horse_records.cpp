// File work of the horse editor. Each operation holds its file only while it runs, through the
// program's current-file pair fp/hFile (horse.new, held beside horse.dat while packing, has its
// own). Files are closed before FileError is called, so that nothing stays locked when the session
// ends. Packing writes the whole new file before it replaces horse.dat in one rename, so a crash or
// a failed step at any moment leaves a complete horse.dat, old or new.
#include "horse_records.h"

#include <cstdio>
#include <cstring>

#include "common/r250.h"
#include "editor_screen.h"
#include "store/record_files.h"
#include "store/shared_file.h"
#include "store/state.h"

using namespace game;

namespace editor {

namespace {

constexpr char kHorseFile[] = "horse.dat";
constexpr char kPackFile[] = "horse.new";
constexpr char kTopThreeFile[] = "topthree.dat";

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

// What went wrong while horse.new was written: the FileError code and the file, code 0 for nothing.
struct PackFailure {
  int code = 0;
  const char* file = nullptr;
};

// Copies every record of horse.dat that is not deleted into the open out file and counts them in
// *kept. Records past max_index (a horse added by another editor meanwhile) are copied too rather
// than lost. Reports nothing itself, so that the caller can remove horse.new first.
PackFailure copy_kept_horses(HorseData* record, std::FILE* out, std::int32_t max_index,
                             std::int32_t* kept) {
  std::int32_t read = 0;
  *kept = 0;
  while (std::fread(record, sizeof *record, 1, fp) == 1) {
    ++read;
    if (is_deleted_name(record->Name)) {
      continue;
    }
    if (std::fwrite(record, sizeof *record, 1, out) != 1) {
      return {3, kPackFile};
    }
    ++*kept;
  }
  if (read < max_index) {
    return {4, kHorseFile};
  }
  if (std::fflush(out) != 0 || std::ferror(out) != 0) {
    return {3, kPackFile};
  }
  return {};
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
  fp = ExclusiveFileOpen(kHorseFile, "rb", &hFile);
  if (fp == nullptr) {
    FileError(5, kHorseFile, "PackHorseData");
    return;
  }
  int out_handle = -1;
  std::FILE* out = ExclusiveFileOpen(kPackFile, "wb", &out_handle);
  if (out == nullptr) {
    ExclusiveFileClose(fp, hFile);
    FileError(5, kPackFile, "PackHorseData");
    return;
  }
  std::int32_t kept = 0;
  const PackFailure failure = copy_kept_horses(record, out, *max_index, &kept);
  ExclusiveFileClose(out, out_handle);
  ExclusiveFileClose(fp, hFile);
  // FileError ends the session, so horse.new goes before it is called.
  if (failure.code != 0) {
    std::remove(kPackFile);
    FileError(failure.code, failure.file, "PackHorseData");
    return;
  }
  // rename replaces horse.dat in one step; when it fails the old file is still whole.
  if (std::rename(kPackFile, kHorseFile) != 0) {
    std::remove(kPackFile);
    FileError(1, kHorseFile, "PackHorseData");
    return;
  }
  *max_index = kept;
  if (kept != 0) {
    SortHorseData();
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
