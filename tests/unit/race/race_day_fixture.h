// A racing day at post time for the tests of the race and its results, in the current (harness)
// directory: a stable of 48 horses "Runner 00" to "Runner 47" in horse.dat and the day-file paths.
// The records are packed, so the tests read their fields through a unary plus in assertions.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "door.h"
#include "race/race.h"
#include "store/day.h"
#include "store/records.h"
#include "store/state.h"

namespace race_day {

using namespace game;

inline constexpr std::int64_t kRaceDay = 851212800;  // 22 December 1996, 00:00 UTC

// horse.dat with 48 horses, factors varied by record.
inline void write_stable() {
  std::FILE* file = std::fopen("horse.dat", "wb");
  for (int n = 0; n < 48; ++n) {
    HorseData horse{};
    std::snprintf(horse.Name, sizeof horse.Name, "Runner %02d", n);
    horse.Factor_Speed = horse.Factor_Constitution = horse.Factor_Endurance = (n * 37) % 101;
    horse.Factor_Raining = horse.Factor_Mud = horse.Factor_Normal = horse.Factor_Dry =
        (n * 53) % 101;
    std::fwrite(&horse, sizeof horse, 1, file);
  }
  std::fclose(file);
}

// The second race of the day, n horses over the given distance, at post time, horses in the gate.
inline void post_time(std::uint8_t n, std::uint8_t length) {
  DayDat = {};
  DayDat.RacesCompleted = 1;
  DayDat.ToPostTime = 0;
  for (int race = 0; race < 3; ++race) {
    Lineup& lineup = DayDat.TodaysLineup[race];
    lineup.RaceLength = length;
    lineup.TrackCondition = 2;
    for (int slot = 0; slot < 12; ++slot) {
      lineup.slot[slot] = slot < n ? race * 12 + slot : -1;
      lineup.jockey[slot] = static_cast<std::uint8_t>(slot);
    }
  }
  HorsesThisRace = n;
  const std::string cwd = std::filesystem::current_path().string();
  std::snprintf(DayDatPath, sizeof DayDatPath, "%s/temp/1.dat", cwd.c_str());
  std::snprintf(TicketPath, sizeof TicketPath, "%s/temp/1.bet", cwd.c_str());
  std::filesystem::create_directories("temp");
  SetHorsesInGate();
  od_control.od_before_exit = [] { SaveDayDat(); };  // as the session-end hook saves the day
}

// How many races horse record holds in its history.
inline int entries_of(std::int32_t record) {
  HorseData horse{};
  std::FILE* file = std::fopen("horse.dat", "rb");
  std::fseek(file, record * static_cast<long>(sizeof horse), SEEK_SET);
  const bool read = std::fread(&horse, sizeof horse, 1, file) == 1;
  std::fclose(file);
  int entries = 0;
  while (read && entries < 10 && horse.HorseHistory[entries].RaceTime != 0) {
    ++entries;
  }
  return entries;
}

}  // namespace race_day
