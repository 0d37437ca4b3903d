// The race: horses run on the oval track map, step by step, until the last one finishes. The race's
// state lives in DayDat (cells, strokes, finish fields, RaceTime), so a race broken off by the end
// of a session continues from where it stood; the speed values, the cell map and the burst counts
// live only for the race, in a Race.
#pragma once

#include <cstdint>

#include "race/track_map.h"

namespace game {

// One race as it runs: the speed values, the cell map and the burst counts, which live only for the
// race, and the finish-line colour's last state, kept from one race to the next. The play loop owns
// one for the session and hands it to the race; the race's lasting state is in DayDat.
class Race {
 public:
  void RaceLoop(
      std::uint8_t horse_count);        // runs and animates the current race from its saved state
  void InitRaceFactors();               // every horse's RaceFactor at the start
  char BeatFactors(std::uint8_t slot);  // the move test; 1 = the horse moves

  // The race's steps, for the race itself and for tests that drive a race without waiting.
  void InitFinishLine(std::uint8_t horse_count);  // finish column of the distance, line drawn
  void DisplayHorse(std::uint8_t slot);           // draws the horse on its cell, flips its stroke
  char DoesHorseMove(std::uint8_t horse_count);   // one race step, every horse once; returns 0
  char CanHorseMove(std::uint8_t slot, std::uint8_t* cur_row, std::uint8_t* cur_col,
                    std::uint8_t* des_row, std::uint8_t* des_col);  // 1 when a next cell is free
  void MoveHorse(std::uint8_t slot, std::uint8_t horse_count, std::uint8_t* cur_row,
                 std::uint8_t* cur_col, std::uint8_t* des_row, std::uint8_t* des_col);
  void CheckRunningStatus(std::uint8_t slot);  // a finished horse slows down

  // Starts the race's own state from DayDat: clears the cell map and the burst and loss counts and
  // marks every running horse's cell (as drawing the horses does). Used by RaceLoop and by tests.
  void reset_race_state(std::uint8_t horse_count);
  std::int16_t race_factor(std::uint8_t slot) const;  // current speed value of a slot
  void set_race_factor(std::uint8_t slot, std::int16_t value);
  std::uint8_t sudden_bursts() const;          // bursts so far in this race
  std::uint8_t sudden_losses() const;          // losses so far in this race
  std::uint8_t finish_line_column() const;     // 7, 11 or 15 once InitFinishLine has run
  bool cell_taken(int row, int column) const;  // the cell map

 private:
  // Restores the finish-line letter under a horse that steps off the line, in the line's colour.
  void restore_finish_letter(std::uint8_t horse_count, int row, int column);
  // The finish check for a horse entering a cell of the bottom stretch.
  void check_finish(std::uint8_t slot, int column);

  std::uint8_t CellMap[kTrackRows][kTrackCols] = {};
  std::int16_t RaceFactor[12] = {};
  std::uint8_t sudden_burst = 0;
  std::uint8_t sudden_loss = 0;
  std::uint8_t FinishLineColumn = 15;
  // Only decide when the finish line turns white; kept from one race to the next.
  std::uint8_t OldPreFinishCounter = 0;
  std::uint8_t CurrentPreFinishCounter = 0;
};

// Steps that need no race of their own.
void SetHorsesInGate();  // starting cells of the current race's distance, finish fields cleared
void DrawTheTrack();     // the infield block
void ListHorse(std::uint8_t slot);          // loads Horse[slot], writes its name in the infield
void CrossedFinishLine(std::uint8_t slot);  // finishing position and margin
void SetHorseColor(std::uint8_t slot);      // the horse's colour on black
// True when DayDat holds a race that can be run as it stands: every running horse on a track cell,
// no two on one cell, and finishing places 1..FinishCounter each held once.
bool race_state_is_sound(std::uint8_t horse_count);

}  // namespace game
