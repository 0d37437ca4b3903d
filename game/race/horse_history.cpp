// Horse histories and top-three lines. Every file access is one whole operation of the record
// layer: the search for a free top-three line and its write, the release of a line (read,
// decrement, write), and the read, update and write-back of one horse's record. Releasing a dropped
// entry's line happens after the horse record is written and closed, so two files are never held at
// once. How far a race's recording got is kept by race_progress, so a resumed payoff neither writes
// a second top-three line nor a second entry.
#include "race/horse_history.h"

#include <cstring>
#include <string>

#include "common/file_time.h"
#include "race/race_progress.h"
#include "store/record_files.h"
#include "store/state.h"

namespace game {

namespace {

constexpr char kRecording[] = "SaveHorseHistory";  // operation name of the recording's file steps

bool entry_in_use(const HorseHistoricalData& entry) {
  return calendar_from_file(entry.RaceTime) != 0;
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
  return store_top_three_line(line);
}

bool AddHistoryEntry(std::int32_t horse_record, const HorseHistoricalData& entry) {
  HorseHistoricalData dropped{};
  const auto put_in_front = [&entry, &dropped](HorseData& horse) {
    const HorseHistoricalData& newest = horse.HorseHistory[0];
    if (entry_in_use(newest) && newest.RaceTime == entry.RaceTime &&
        newest.TopThreeFinishers == entry.TopThreeFinishers) {
      return false;  // recorded before the session was broken off
    }
    dropped = horse.HorseHistory[9];
    std::memmove(&horse.HorseHistory[1], &horse.HorseHistory[0], 9 * sizeof(HorseHistoricalData));
    horse.HorseHistory[0] = entry;
    return true;
  };
  const bool added = update_horse(horse_record, put_in_front, kRecording);
  // Released once horse.dat is closed again, so two files are never held at once.
  if (added && entry_in_use(dropped)) {
    release_top_three_line(dropped.TopThreeFinishers, kRecording, true);
  }
  return added;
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
