// The horse editor's work on horse.dat and topthree.dat, apart from its screen: new horses, the
// duplicate-name check, emptying histories, sorting and packing the file. The file work itself is
// the record layer's, the same operations the game uses; this file decides which records change
// and when. Sorting and packing write the whole new file before it replaces horse.dat in one
// rename, so a crash or a failed step at any moment leaves a complete horse.dat, old or new; and
// since they give horses new record numbers, every day file's card is carried over to them while
// the new file is still held. Neither runs while a caller plays: his card, in memory, would go
// back to the file in the old numbers at his next save.
#include "horse_records.h"

#include <cstring>
#include <string>
#include <vector>

#include "common/file_time.h"
#include "common/r250.h"
#include "door.h"
#include "store/day_mend.h"
#include "store/file_bytes.h"
#include "store/player_renumbering.h"
#include "store/record_files.h"
#include "store/shared_file.h"
#include "store/working_files.h"

using namespace game;

namespace editor {

namespace {

constexpr char kDayDir[] = "temp";

bool entry_in_use(const HorseHistoricalData& entry) {
  return calendar_from_file(entry.RaceTime) != 0;
}

// A lineup carried over to the new numbers. A horse left out gets the number just past the new
// file, so that the day's check finds it gone and redraws the race (voiding its open tickets). Old
// numbers past the old file stay as they were: the check redraws them too.
void renumber_lineup(Lineup& race, const std::vector<std::int32_t>& moved, std::int32_t count) {
  for (int s = 0; s < 12 && race.slot[s] != -1; ++s) {
    const std::int32_t old = race.slot[s];
    if (old >= 0 && static_cast<std::size_t>(old) < moved.size()) {
      const std::int32_t now = moved[static_cast<std::size_t>(old)];
      race.slot[s] = now < 0 ? count : now;
    }
  }
}

// The race-progress file names its race by the lineup, so it follows the card when it names the
// day's current race.
void renumber_progress(const DayFiles& files, const DayData& before, const DayData& after) {
  RaceProgressRecord progress{};
  if (before.RacesCompleted > 2 ||
      load_record_file(files.progress.c_str(), &progress, sizeof progress) != LoadResult::Loaded) {
    return;
  }
  const Lineup& race = before.TodaysLineup[before.RacesCompleted];
  if (progress.race != before.RacesCompleted || progress.RaceTime != before.RaceTime ||
      std::memcmp(&progress.lineup, &race, sizeof race) != 0) {
    return;
  }
  progress.lineup = after.TodaysLineup[after.RacesCompleted];
  store_record_file(files.progress.c_str(), &progress, sizeof progress, "PackHorseData");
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

// Why the cards may not be renumbered now, "" when they may: asked while horse.dat is held, so
// that no login can read its card meanwhile. A caller online keeps his card in memory and would
// save it back in the old numbers; a journal left holds a day in the old numbers.
std::string reason_to_keep_order() {
  finish_player_renumbering();  // a sort of player.dat broken off: its days are half moved
  return reason_players_wait();
}

// Sorts horse.dat (packing it when drop_deleted) with the day cards carried along; the new count,
// -1 after a failure, or kReorderLeft with *left saying why it waits.
std::int32_t reorder(bool drop_deleted, HorseData* buffer, std::int32_t max_index,
                     const char* operation, std::string* left) {
  if (!recover_offline_journals(left)) {
    return kReorderLeft;
  }
  return reorder_horse_file(drop_deleted, max_index, buffer, renumber_day_files, operation, [left] {
    *left = reason_to_keep_order();
    return left->empty();
  });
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
  const std::int32_t kept = reorder(true, record, *max_index, operation, &left);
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
    reorder(false, &scratch, count, "SortHorseData", &left);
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
