// The horse editor's work on horse.dat and topthree.dat, apart from its screen: new horses, the
// duplicate-name check, emptying histories, sorting and packing the file. The file work itself is
// the record layer's, the same operations the game uses; this file decides which records change
// and when. Sorting and packing write the whole new file before it replaces horse.dat in one
// rename, so a crash or a failed step at any moment leaves a complete horse.dat, old or new; and
// since they give horses new record numbers, every day file's card goes over to them with it
// (horse_renumbering.h). Neither runs while a caller plays: his card, in memory, would go back to
// the file in the old numbers at his next save.
#include "horse_records.h"

#include <cstring>
#include <string>
#include <vector>

#include "common/file_time.h"
#include "common/r250.h"
#include "store/horse_renumbering.h"
#include "store/record_files.h"

using namespace game;

namespace editor {

namespace {

bool entry_in_use(const HorseHistoricalData& entry) {
  return calendar_from_file(entry.RaceTime) != 0;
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
    if (!entry_in_use(entry)) {
      continue;
    }
    // The entry goes even when its line cannot be reached: the history must end up empty.
    release_top_three_line(entry.TopThreeFinishers, "DeleteHorseHistory", false);
    entry = HorseHistoricalData{};
  }
}

void DeleteAllHistory(std::int32_t max_index) {
  update_every_horse(
      max_index,
      [](HorseData& horse) { std::memset(horse.HorseHistory, 0, sizeof horse.HorseHistory); },
      "DeleteAllHistory");
  remove_top_three_file();
}

std::string PackHorseData(HorseData* record, std::int32_t* max_index) {
  const char* operation = "PackHorseData";
  if (*max_index <= 0 ||
      count_deleted_horses(*max_index, kPackThreshold, operation) < kPackThreshold) {
    return "";
  }
  std::string left;
  const std::int32_t kept = sort_horses_with_days(true, *max_index, record, operation, &left);
  if (kept >= 0) {
    *max_index = kept;
  }
  return left;
}

std::string sort_horses() {
  HorseData scratch{};
  std::string left;
  const std::int32_t count = HowManyHorses();
  if (count > 0) {
    sort_horses_with_days(false, count, &scratch, "SortHorseData", &left);
  }
  return left;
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
  if (!append_horse(*record, "HorseFileAdd")) {
    return;
  }
  *index = *max_index;
  ++*max_index;
}

bool horse_name_stored(const char* name, std::int32_t max_index) {
  return stored_horse_named(name, max_index, "HorseEditRecord");
}

}  // namespace editor
