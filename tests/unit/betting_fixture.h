// Set-up shared by the betting tests: tickets built field by field, one race's results, and player
// 1 with a day of three races open for betting, its files under temp/ of the current (harness)
// directory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>

#include "store/records.h"
#include "store/state.h"

using namespace game;

namespace betting {

// A ticket of kind `type` at `base` dollars on `first`, marking the 0-based positions of `seconds`
// and `thirds`.
inline Bet ticket(std::uint8_t type, std::uint32_t base, std::uint8_t first,
                  std::initializer_list<int> seconds, std::initializer_list<int> thirds) {
  Bet bet{};
  bet.Type = type;
  bet.BaseAmount = base;
  bet.FirstHorse = first;
  for (int s : seconds) {
    bet.SecondHorse[s] = 1;
  }
  for (int t : thirds) {
    bet.ThirdHorse[t] = 1;
  }
  return bet;
}

// Horse 3 won, horse 5 second, horse 1 third; horse 7 won the day's first race.
inline BetPayoffs results() {
  BetPayoffs p{};
  p.First = 2;
  p.Second = 4;
  p.Third = 0;
  p.First_Win = 16.60f;
  p.First_Place = 7.20f;
  p.First_Show = 4.40f;
  p.Second_Place = 5.00f;
  p.Second_Show = 3.80f;
  p.Third_Show = 2.60f;
  p.Quinella = 31.40f;
  p.Exacta = 58.00f;
  p.Trifecta = 412.80f;
  p.DailyDouble = 97.20f;
  return p;
}

// Every dollar in the day's seven pools.
inline std::uint64_t pool_total(const DayData& d) {
  return std::uint64_t{d.TotalBets_Win} + d.TotalBets_Place + d.TotalBets_Show +
         d.TotalBets_Quinella + d.TotalBets_Exacta + d.TotalBets_Trifecta + d.TotalBets_DailyDouble;
}

// player.dat with a blank header record and a blank player 1, for the saves of player 1.
inline void write_blank_players() {
  const PlayerData blank{};
  std::FILE* f = std::fopen("player.dat", "wb");
  std::fwrite(&blank, sizeof blank, 1, f);
  std::fwrite(&blank, sizeof blank, 1, f);
  std::fclose(f);
}

// Player 1 as PDat, "Test Player" with `cash`, over blank records in player.dat; the ticket and
// day files under temp/; a day with empty pools whose races have fields[r] horses (records 0 up),
// race `race` the next to run.
inline void set_up_betting_day(std::uint8_t race, double cash, const int (&fields)[3]) {
  const std::filesystem::path dir = std::filesystem::current_path();
  std::filesystem::create_directories(dir / "temp");
  write_blank_players();
  std::snprintf(TicketPath, sizeof TicketPath, "%s", (dir / "temp" / "1.bet").c_str());
  std::snprintf(DayDatPath, sizeof DayDatPath, "%s", (dir / "temp" / "1.dat").c_str());
  record_number = 1;
  PDat = PlayerData{};
  std::snprintf(PDat.Name, sizeof PDat.Name, "Test Player");
  PDat.CashOnHand = cash;
  DayDat = DayData{};
  for (int r = 0; r < 3; ++r) {
    for (int s = 0; s < 12; ++s) {
      DayDat.TodaysLineup[r].slot[s] = s < fields[r] ? s : -1;
    }
  }
  DayDat.RacesCompleted = race;
  HorsesThisRace = static_cast<std::uint8_t>(fields[race]);
}

}  // namespace betting
