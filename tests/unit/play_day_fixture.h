// A small racing day on disk for the play-day tests: a stable of horses in horse.dat, a card of
// three races, a player and the day-file paths in the current (harness) directory. The records are
// packed, so the tests read their fields through a unary plus in assertions, which take arguments
// by reference.
#pragma once

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "crowd/crowd.h"
#include "screen/race_screen.h"
#include "session/play_loop.h"
#include "store/records.h"
#include "store/state.h"

using namespace game;

namespace play_day {

inline constexpr int kStable = 40;

inline std::string horse_name(int record) {
  return "Runner " + std::to_string(record);
}

// horse.dat with kStable horses named "Runner n"; unraced unless the test writes histories.
inline void write_stable() {
  std::FILE* file = std::fopen("horse.dat", "wb");
  for (int n = 0; n < kStable; ++n) {
    HorseData horse{};
    std::snprintf(horse.Name, sizeof horse.Name, "%s", horse_name(n).c_str());
    horse.Factor_Speed = horse.Factor_Endurance = 40 + n;
    horse.Factor_Constitution = horse.Factor_Normal = 50;
    std::fwrite(&horse, sizeof horse, 1, file);
  }
  std::fclose(file);
}

inline void write_horse(int record, const HorseData& horse) {
  std::FILE* file = std::fopen("horse.dat", "rb+");
  std::fseek(file, record * static_cast<long>(sizeof horse), SEEK_SET);
  std::fwrite(&horse, sizeof horse, 1, file);
  std::fclose(file);
}

inline HorseData read_horse(int record) {
  HorseData horse{};
  std::FILE* file = std::fopen("horse.dat", "rb");
  std::fseek(file, record * static_cast<long>(sizeof horse), SEEK_SET);
  if (std::fread(&horse, sizeof horse, 1, file) != 1) {
    horse = {};
  }
  std::fclose(file);
  return horse;
}

// player.dat with its header record and the player as record 1.
inline void write_players() {
  std::FILE* file = std::fopen("player.dat", "wb");
  PlayerData header{};
  std::fwrite(&header, sizeof header, 1, file);
  std::fwrite(&PDat, sizeof PDat, 1, file);
  std::fclose(file);
}

// Race r has horses[r] runners, records 12r .. 12r + n - 1, jockeys 0.., distance lengths[r].
inline void set_up_day(const int (&horses)[3] = {8, 12, 6},
                       const std::uint8_t (&lengths)[3] = {5, 3, 0}) {
  write_stable();
  DayDat = {};
  DayDat.ToPostTime = -1;
  DayDat.AvailableCredit = 200;
  for (int race = 0; race < 3; ++race) {
    Lineup& lineup = DayDat.TodaysLineup[race];
    lineup.RaceLength = lengths[race];
    lineup.TrackCondition = 2;
    for (int slot = 0; slot < 12; ++slot) {
      lineup.slot[slot] = slot < horses[race] ? race * 12 + slot : -1;
      lineup.jockey[slot] = static_cast<std::uint8_t>(slot);
    }
  }
  PDat = {};
  std::snprintf(PDat.Name, sizeof PDat.Name, "Test Player");
  PDat.CashOnHand = 1000.0;
  PDat.NewbieHelp = 0xFF;  // no first-time help pages (and no online.hlp needed)
  record_number = 1;
  write_players();
  const std::string cwd = std::filesystem::current_path().string();
  std::snprintf(DayDatPath, sizeof DayDatPath, "%s/temp/1.dat", cwd.c_str());
  std::snprintf(TicketPath, sizeof TicketPath, "%s/temp/1.bet", cwd.c_str());
  std::filesystem::create_directories("temp");
  Quit = 0;
  ClockSpeed = 1;
  HorsesThisRace = static_cast<std::uint8_t>(horses[0]);
  restart_post_time_clock();
  restart_crowd_schedule();
}

}  // namespace play_day
