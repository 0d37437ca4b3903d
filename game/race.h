// The race: horses run on the oval track map, step by step, until the last one finishes.
#pragma once

#include <cstdint>

void RaceLoop(std::uint8_t horse_count);  // runs and animates the current race from its saved state
void InitRaceFactors();                      // every horse's RaceFactor at the start
char BeatFactors(std::uint8_t slot);         // the move test; 1 = the horse moves
