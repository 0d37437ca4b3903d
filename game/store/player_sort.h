// The record layer's sort of player.dat, in the pieces the renumbering of players builds on
// (player_renumbering.h): the order the sort leaves the records in, a sorted copy made from an
// order, and the sort in place for a disk without room for a copy. Only the record layer includes
// this.
#pragma once

#include <cstdint>
#include <vector>

#include "store/shared_file.h"

namespace game {

// order[k] is the record that the sort brings to position k (order[0] = 0, the header), for the
// count records of the held player.dat; equal names end as the record-by-record sort leaves them.
// Only the names are kept in memory. Empty after a failed read, which is reported (FileError 4).
std::vector<std::uint32_t> player_sort_order(HeldFile& players, long count);
// A new player.dat beside the held one, held, with its records in order and synced; nothing held
// when it cannot be made (no room, say). *hash is the new contents' content_hash.
HeldFile build_players_in_order(HeldFile& players, const std::vector<std::uint32_t>& order,
                                std::uint64_t* hash);
// Sorts the held player.dat where it lies (no copy); a failure is reported.
void sort_players_in_place(HeldFile& players, long count);
// A hash of the whole contents of the held file (FNV-1a, 64 bits); 0 when it cannot be read.
std::uint64_t content_hash(HeldFile& file);

}  // namespace game
