// Writing a finished race into each runner's history and its top-three line into topthree.dat.
#pragma once

#include <cstdint>

std::uint32_t SaveTopThreeLine();                    // returns the record number of the line written
void SaveHorseHistory(std::uint8_t horse_count);  // adds the race to every runner's history
