// Horse histories and top-three lines. Every access is one exclusive open of the file: the search
// for a free top-three line and its write, the release of a line (read, decrement, write), and the
// read, update and write-back of one horse's record. Releasing a dropped entry's line happens after
// the horse record is written and closed, so two files are never held at once. How far a race's
// recording got is kept by race_progress, so a resumed payoff neither writes a second top-three
// line nor a second entry.
#include "race/horse_history.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "race/race_progress.h"
#include "store/record_files.h"
#include "store/shared_file.h"
#include "store/state.h"

namespace game {

namespace {

constexpr char kHorseFile[] = "horse.dat";
constexpr char kTopThreeFile[] = "topthree.dat";

bool entry_in_use(const HorseHistoricalData& entry) {
  return entry.RaceTime != 0;
}

// Closes the file, then reports: FileError ends the session and does not come back to finish the
// job.
void fail(std::FILE* file, int handle, int code, const char* path, const char* function) {
  ExclusiveFileClose(file, handle);
  FileError(code, path, function);
}

// Number of whole records in an open file, or -1 when its end cannot be reached.
long record_count(std::FILE* file, long record_size) {
  if (std::fseek(file, 0, SEEK_END) != 0) {
    return -1;
  }
  const long size = std::ftell(file);
  return size < 0 ? -1 : size / record_size;
}

int slot_of_place(std::uint8_t horse_count, int place) {
  for (int slot = 0; slot < horse_count; ++slot) {
    if (DayDat.FinishOrder[slot] == place) {
      return slot;
    }
  }
  return -1;
}

const Lineup& race_lineup() {
  return DayDat.TodaysLineup[DayDat.RacesCompleted < 3 ? DayDat.RacesCompleted : 2];
}

// topthree.dat opened for update; created empty first when it does not exist. Creating it by append
// never empties a file another node made in the meantime.
std::FILE* open_top_three(int* handle) {
  std::FILE* file = ExclusiveFileOpen(kTopThreeFile, "rb+", handle);
  if (file == nullptr && !std::filesystem::exists(kTopThreeFile)) {
    std::FILE* created = ExclusiveFileOpen(kTopThreeFile, "ab", handle);
    if (created != nullptr) {
      ExclusiveFileClose(created, *handle);
    }
    file = ExclusiveFileOpen(kTopThreeFile, "rb+", handle);
  }
  return file;
}

}  // namespace

bool history_entry_usable(const HorseHistoricalData& entry) {
  return entry_in_use(entry) && entry.FinishOrder >= 1 && entry.RaceLength <= 7 &&
         entry.TrackCondition <= 3 && entry.Jockey <= 19;
}

std::uint32_t SaveTopThreeLine() {
  const std::uint8_t horse_count = HorsesThisRace > 12 ? 12 : HorsesThisRace;
  std::string names;
  for (int place = 1; place <= 3; ++place) {
    const int slot = slot_of_place(horse_count, place);
    if (slot < 0) {
      continue;
    }
    HorseData horse = {};
    std::int32_t record = race_lineup().slot[slot];
    GetHorseRecord(&horse, &record);
    if (!names.empty()) {
      names += ',';
    }
    names.append(horse.Name, strnlen(horse.Name, sizeof horse.Name));
  }
  TopThreeData line = {};
  std::memcpy(
      line.TopThreeFinishers, names.data(),
      names.size() < sizeof line.TopThreeFinishers ? names.size() : sizeof line.TopThreeFinishers);
  line.Used = horse_count;

  const char* function = "SaveTopThreeLine";
  int handle = -1;
  std::FILE* file = open_top_three(&handle);
  if (file == nullptr) {
    FileError(5, kTopThreeFile, function);
    return 0;
  }
  const long count = record_count(file, sizeof line);
  if (count < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
    fail(file, handle, 6, kTopThreeFile, function);
    return 0;
  }
  long position = 0;
  for (; position < count; ++position) {
    TopThreeData existing = {};
    if (std::fread(&existing, sizeof existing, 1, file) != 1) {
      fail(file, handle, 4, kTopThreeFile, function);
      return 0;
    }
    if (existing.Used == 0) {
      break;
    }
  }
  if (std::fseek(file, position * static_cast<long>(sizeof line), SEEK_SET) != 0) {
    fail(file, handle, 6, kTopThreeFile, function);
    return 0;
  }
  if (std::fwrite(&line, sizeof line, 1, file) != 1) {
    fail(file, handle, 3, kTopThreeFile, function);
    return 0;
  }
  ExclusiveFileClose(file, handle);
  return static_cast<std::uint32_t>(position);
}

void release_top_three_line(std::uint32_t line_number) {
  if (!std::filesystem::exists(kTopThreeFile)) {
    return;  // the histories were cleared with the file; nothing refers to it any more
  }
  const char* function = "SaveHorseHistory";
  int handle = -1;
  std::FILE* file = ExclusiveFileOpen(kTopThreeFile, "rb+", &handle);
  if (file == nullptr) {
    FileError(5, kTopThreeFile, function);
    return;
  }
  const long count = record_count(file, sizeof(TopThreeData));
  if (count < 0) {
    fail(file, handle, 6, kTopThreeFile, function);
    return;
  }
  if (line_number >= static_cast<unsigned long>(count)) {
    ExclusiveFileClose(file, handle);  // a reference to no line: nothing to release
    return;
  }
  const long offset = static_cast<long>(line_number) * static_cast<long>(sizeof(TopThreeData));
  TopThreeData line = {};
  if (std::fseek(file, offset, SEEK_SET) != 0) {
    fail(file, handle, 6, kTopThreeFile, function);
    return;
  }
  if (std::fread(&line, sizeof line, 1, file) != 1) {
    fail(file, handle, 4, kTopThreeFile, function);
    return;
  }
  if (line.Used > 0) {
    --line.Used;
  }
  if (std::fseek(file, offset, SEEK_SET) != 0) {
    fail(file, handle, 6, kTopThreeFile, function);
    return;
  }
  if (std::fwrite(&line, sizeof line, 1, file) != 1) {
    fail(file, handle, 3, kTopThreeFile, function);
    return;
  }
  ExclusiveFileClose(file, handle);
}

bool AddHistoryEntry(std::int32_t horse_record, const HorseHistoricalData& entry) {
  const char* function = "SaveHorseHistory";
  int handle = -1;
  std::FILE* file = ExclusiveFileOpen(kHorseFile, "rb+", &handle);
  if (file == nullptr) {
    FileError(5, kHorseFile, function);
    return false;
  }
  const long offset = static_cast<long>(horse_record) * static_cast<long>(sizeof(HorseData));
  HorseData horse = {};
  if (horse_record < 0 || std::fseek(file, offset, SEEK_SET) != 0) {
    fail(file, handle, 6, kHorseFile, function);
    return false;
  }
  if (std::fread(&horse, sizeof horse, 1, file) != 1) {
    fail(file, handle, 4, kHorseFile, function);
    return false;
  }
  const HorseHistoricalData& newest = horse.HorseHistory[0];
  if (entry_in_use(newest) && newest.RaceTime == entry.RaceTime &&
      newest.TopThreeFinishers == entry.TopThreeFinishers) {
    ExclusiveFileClose(file, handle);  // recorded before the session was broken off
    return false;
  }
  const HorseHistoricalData dropped = horse.HorseHistory[9];
  std::memmove(&horse.HorseHistory[1], &horse.HorseHistory[0], 9 * sizeof(HorseHistoricalData));
  horse.HorseHistory[0] = entry;
  if (std::fseek(file, offset, SEEK_SET) != 0) {
    fail(file, handle, 6, kHorseFile, function);
    return false;
  }
  if (std::fwrite(&horse, sizeof horse, 1, file) != 1) {
    fail(file, handle, 3, kHorseFile, function);
    return false;
  }
  ExclusiveFileClose(file, handle);
  if (entry_in_use(dropped)) {
    release_top_three_line(dropped.TopThreeFinishers);
  }
  return true;
}

void SaveHorseHistory(std::uint8_t horse_count) {
  if (horse_count > 12) {
    horse_count = 12;
  }
  const RaceProgress progress = current_race_progress();
  if (progress.stage == RaceStage::Recorded) {
    return;
  }
  std::uint32_t line = progress.top_three;
  if (progress.stage != RaceStage::Recording) {
    line = SaveTopThreeLine();
    save_race_progress(RaceStage::Recording, line);
  }
  const Lineup& lineup = race_lineup();
  const int second = slot_of_place(horse_count, 2);
  // The winner's entry carries the winning margin: the second horse's.
  const std::uint8_t winning_margin = second < 0 ? 0 : DayDat.FinishLengths[second];
  for (int place = 1; place <= horse_count; ++place) {
    const int slot = slot_of_place(horse_count, place);
    if (slot < 0) {
      continue;
    }
    HorseHistoricalData entry = {};
    entry.TopThreeFinishers = line;
    entry.RaceLength = lineup.RaceLength;
    entry.TrackCondition = lineup.TrackCondition;
    entry.RaceTime = DayDat.RaceTime;
    entry.FinishOrder = static_cast<std::uint8_t>(place);
    entry.FinishLengths = place == 1 ? winning_margin : DayDat.FinishLengths[slot];
    entry.Jockey = lineup.jockey[slot];
    AddHistoryEntry(lineup.slot[slot], entry);
  }
  save_race_progress(RaceStage::Recorded, line);
}

}  // namespace game
