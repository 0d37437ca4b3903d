// The race-progress file: one packed record naming the race (index, lineup, start time) and the
// stage it reached. Written at the start of a race and at each step of recording it; read when a
// race or its payoff begins. Path: the day file's path with ".run" in place of ".dat"; it is
// written whole beside it and renamed into place.
#include "race/race_progress.h"

#include <cstring>

#include "store/records.h"
#include "store/shared_file.h"
#include "store/state.h"
#include "store/working_files.h"

namespace game {

namespace {

using ProgressRecord = RaceProgressRecord;

// False when no day file path is set (nothing to keep the progress beside).
bool progress_path(char* out, std::size_t size) {
  const std::size_t length = std::strlen(DayDatPath);
  if (length < 4 || length + 1 > size) {
    return false;
  }
  std::memcpy(out, DayDatPath, length - 4);
  std::memcpy(out + length - 4, ".run", 5);
  return true;
}

ProgressRecord record_of_current_race() {
  ProgressRecord record = {};
  record.RaceTime = DayDat.RaceTime;
  record.race = DayDat.RacesCompleted;
  if (DayDat.RacesCompleted < 3) {
    record.lineup = DayDat.TodaysLineup[DayDat.RacesCompleted];
  }
  return record;
}

bool same_race(const ProgressRecord& a, const ProgressRecord& b) {
  return a.RaceTime == b.RaceTime && a.race == b.race &&
         std::memcmp(&a.lineup, &b.lineup, sizeof a.lineup) == 0;
}

}  // namespace

RaceProgress current_race_progress() {
  char path[96];
  if (!progress_path(path, sizeof path)) {
    return {};
  }
  ProgressRecord stored = {};
  if (load_record_file(path, &stored, sizeof stored) != LoadResult::Loaded ||
      !same_race(stored, record_of_current_race()) ||
      stored.stage > static_cast<std::uint8_t>(RaceStage::Recorded)) {
    return {};
  }
  return {static_cast<RaceStage>(stored.stage), stored.top_three};
}

void save_race_progress(RaceStage stage, std::uint32_t top_three) {
  char path[96];
  if (!progress_path(path, sizeof path)) {
    return;
  }
  ProgressRecord record = record_of_current_race();
  record.stage = static_cast<std::uint8_t>(stage);
  record.top_three = top_three;
  // Replaced whole, so the file is always the old or the new record.
  store_record_file(path, &record, sizeof record, "save_race_progress");
}

void clear_race_progress() {
  char path[96];
  if (progress_path(path, sizeof path)) {
    remove_data_file(path);
  }
}

}  // namespace game
