// The race: horses run on the oval track map, step by step, until the last one finishes. The race's
// state lives in DayDat (cells, strokes, finish fields, RaceTime), so a race broken off by the end
// of a session continues from where it stood; the speed values, the cell map and the burst counts
// live only for the race, in race.cpp.
#pragma once

#include <cstdint>

namespace game {

void RaceLoop(std::uint8_t horse_count);  // runs and animates the current race from its saved state
void InitRaceFactors();                   // every horse's RaceFactor at the start
char BeatFactors(std::uint8_t slot);      // the move test; 1 = the horse moves
void SetHorsesInGate();  // starting cells of the current race's distance, finish fields cleared

// The race's steps, for the race itself and for tests that drive a race without waiting.
void DrawTheTrack();                            // the infield block
void InitFinishLine(std::uint8_t horse_count);  // finish column of the distance, line drawn
void ListHorse(std::uint8_t slot);              // loads Horse[slot], writes its name in the infield
void DisplayHorse(std::uint8_t slot);           // draws the horse on its cell, flips its stroke
char DoesHorseMove(std::uint8_t horse_count);   // one race step, every horse once; returns 0
char CanHorseMove(std::uint8_t slot, std::uint8_t* cur_row, std::uint8_t* cur_col,
                  std::uint8_t* des_row, std::uint8_t* des_col);  // 1 when a next cell is free
void MoveHorse(std::uint8_t slot, std::uint8_t horse_count, std::uint8_t* cur_row,
               std::uint8_t* cur_col, std::uint8_t* des_row, std::uint8_t* des_col);
void CrossedFinishLine(std::uint8_t slot);   // finishing position and margin
void CheckRunningStatus(std::uint8_t slot);  // a finished horse slows down
void SetHorseColor(std::uint8_t slot);       // the horse's colour on black

// Starts a race's private state from DayDat: clears the cell map and the burst and loss counts and
// marks every running horse's cell (as drawing the horses does). Used by RaceLoop and by tests.
void reset_race_state(std::uint8_t horse_count);
std::int16_t race_factor(std::uint8_t slot);  // current speed value of a slot
void set_race_factor(std::uint8_t slot, std::int16_t value);
std::uint8_t sudden_bursts();          // bursts so far in this race
std::uint8_t sudden_losses();          // losses so far in this race
std::uint8_t finish_line_column();     // 7, 11 or 15 once InitFinishLine has run
bool cell_taken(int row, int column);  // the cell map
// True when DayDat holds a race that can be run as it stands: every running horse on a track cell,
// no two on one cell, and finishing places 1..FinishCounter each held once.
bool race_state_is_sound(std::uint8_t horse_count);

}  // namespace game
