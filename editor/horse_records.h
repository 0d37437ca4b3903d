// The horse editor's work on horse.dat and topthree.dat, apart from its screen: new horses, the
// duplicate-name check, emptying histories, sorting and packing the file. Sorting and packing give
// horses new record numbers, so they carry the players' race cards along. Every call is one or
// more complete exclusive file operations; failures end the session through FileError.
#pragma once

#include <cstdint>
#include <string>

#include "store/records.h"

namespace editor {

// Leaving the horse editor packs horse.dat when at least this many records are marked deleted.
inline constexpr int kPackThreshold = 5;

// Gives each of the seven factors, in table order, a value 0..100 from r250n.
void RandomizeFactors(game::HorseData* record);

// Empties every history entry of record in memory, first releasing its top-three line (its Used
// count goes down by one). The entries are emptied even when topthree.dat cannot be opened or read.
void DeleteHorseHistory(game::HorseData* record);

// Empties the history of records 0 .. max_index - 1 of horse.dat and removes topthree.dat.
void DeleteAllHistory(std::int32_t max_index);

// With kPackThreshold or more deleted records, rebuilds horse.dat without them, sorted by name,
// through horse.new renamed over it once complete; *max_index becomes the new count. Every day
// file's card follows its horses to their new numbers, and a race that named a horse packed away
// is redrawn with its open tickets voided. When the rebuild fails horse.dat stays as it was.
// While callers play nothing is rebuilt; the result then names them ("" otherwise).
std::string PackHorseData(game::HorseData* record, std::int32_t* max_index);
// The editor's sort after a change (SortHorseData's order), with the day cards carried along; not
// while callers play, whom the result then names.
std::string sort_horses();

// Stores a new horse over the first deleted record, or appends it; *index becomes its record number
// and *max_index grows when it was appended.
void store_new_horse(game::HorseData* record, std::int32_t* index, std::int32_t* max_index);

// Whether one of records 0 .. max_index - 1 of horse.dat is named name, case ignored. Creates an
// empty horse.dat when there is none yet.
bool horse_name_stored(const char* name, std::int32_t max_index);

}  // namespace editor
