// Entering a bet at the window: amount, type, single/wheel/box and horses.
#pragma once

#include <cstdint>

std::uint32_t GetBaseAmount();  // the base amount; 0 ends the visit
char GetTypeOfBet();            // 0 go on, 1 cancelled
char GetTypeOfCombination();    // 0 go on, 1 cancelled
char GetHorseSelections();      // 0 go on, 1 cancelled
