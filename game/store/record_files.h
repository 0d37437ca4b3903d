// Record operations on horse.dat (190-byte HorseData from record 0) and player.dat (57-byte
// PlayerData from record 1, record 0 the header): count, read and write one record, sort on disk,
// prefix search. Each is one complete exclusive open-transfer-close; failures end the session
// through FileError.
#pragma once

#include <cstdint>

#include "store/records.h"

namespace game {

std::int32_t HowManyHorses();  // records in horse.dat; 0 when it won't open
void GetHorseRecord(HorseData* record, std::int32_t* index);
void PutHorseRecord(HorseData* record, std::int32_t* index);
std::int32_t HowManyPlayers();  // records in player.dat, header included
int LoadPlayerRecord(PlayerData* record, std::uint32_t* index);
int SavePlayerRecord(PlayerData* record, std::uint32_t* index);

void SortHorseData();   // by name ignoring case, records 0..n-1
void SortPlayerData();  // by exact character codes, records 1..n-1

// First record from the first data record whose name begins with search (case ignored). Returns 1
// with *index on it, or 0 with *index == max_index.
int FindRecord(const char* search, HorseData* record, std::int32_t* index, std::int32_t max_index);
int FindPlayerRecord(const char* search, PlayerData* record, std::uint32_t* index,
                     std::int32_t max_index);

// The order SortHorseData sorts horse names in (case ignored): below 0 when a comes first.
int compare_horse_names(const char* a, const char* b);

inline constexpr char kDeletedName[] = "*DELETED*";
bool is_deleted_name(const char* name);  // "*DELETED*" in any letter case

}  // namespace game
