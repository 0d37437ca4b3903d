// Writing a finished race into each runner's history (horse.dat, ten entries, newest first) and its
// top-three line into topthree.dat, whose Used count says how many history entries still point to
// it. A horse's record is held from the read to the write-back, so nodes recording the same horse
// at the same time never lose an entry; a payoff resumed after a broken-off session records nothing
// twice.
#pragma once

#include <cstdint>

#include "store/records.h"

namespace game {

std::uint32_t SaveTopThreeLine();                 // returns the record number of the line written
void SaveHorseHistory(std::uint8_t horse_count);  // adds the race to every runner's history, once

// Puts entry in front of the history of horse horse_record, the oldest of ten entries dropping out
// (its top-three line is released). A horse whose newest entry already is this race (same RaceTime
// and top-three line) is left alone. Returns true when the entry was added.
bool AddHistoryEntry(std::int32_t horse_record, const HorseHistoricalData& entry);

// Entries read from horse.dat are not trusted: true when the entry is in use (RaceTime set) and its
// place, distance, condition and jockey all lie inside their tables. Readers stop at the first
// false.
bool history_entry_usable(const HorseHistoricalData& entry);

}  // namespace game
