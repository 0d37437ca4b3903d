// Entering a bet at the window: amount, type, single/wheel/box and horses.
#pragma once

#include <cstdint>

namespace game {

std::uint32_t GetBaseAmount();  // the base amount; 0 ends the visit
char GetTypeOfBet();            // 0 go on, 1 cancelled
char GetTypeOfCombination();    // 0 go on, 1 cancelled
char GetHorseSelections();      // 0 go on, 1 cancelled

// How a horse field is read: one number, or a list of numbers and "ALL" split at ", -/&.".
struct HorseField {
  bool is_list;         // a wheel's list
  std::uint8_t field;   // post positions 0..field-1 may be chosen
  int excluded;         // a position never chosen, -1 for none (the first horse)
  int single_excluded;  // a position a number may not choose but "ALL" does, -1 for none
};
// Marks in marks[] the positions that text selects (marks already set stay set) and returns how
// many positions of 0..field-1 are marked. Numbers count from 1; out-of-range numbers select
// nothing.
std::uint8_t select_horses(const char* text, const HorseField& rule, std::uint8_t* marks);

}  // namespace game
