// The horse editor's sort and pack of horse.dat with the players' day cards. Both give horses new
// record numbers, and a card names its horses by number, so every card follows its horses: each
// card is read once under its own hold, renumbered and staged, all staged cards are synced before
// the new horse.dat takes the old one's place, then put in place with one sync of their
// directory. A horse packed away leaves its race naming a horse past the new file, which the day's
// mend redraws (voiding the race's open tickets) right after. Nothing is renumbered while a
// player is online or a change of a player's files waits to be completed: a session keeps its
// card in memory, and a journal names a day in the old numbers.
#pragma once

#include <cstdint>
#include <string>

#include "store/records.h"

namespace game {

// Sorts horse.dat by name (case ignored), without its deleted records when drop_deleted, carrying
// every day card to the new numbers (record_files.h's reorder_horse_file). max_index is the record
// count the caller knows, buffer a scratch record. Returns the new count; -1 after a failure
// (reported through FileError); kReorderLeft when it waits, with *left naming why ("Amy is
// playing (node 2, since 14:03)", ...).
std::int32_t sort_horses_with_days(bool drop_deleted, std::int32_t max_index, HorseData* buffer,
                                   const char* operation, std::string* left);

}  // namespace game
