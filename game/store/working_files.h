// The working files of one player's day, beside the shared record files (record_files.h): the day
// file, the progress files of a race (.run) and of its payoff (.pay), and the ticket files (the
// race's tickets and the carried daily doubles). Each is named after the player's record number,
// and every operation holds its file for exactly as long as it runs. Failures end the session
// through FileError with the failed step's code and the operation's name.
#pragma once

#include <cstddef>
#include <cstdint>

#include "store/records.h"

namespace game {

// --- Files of one record: the day file and the progress files beside it.
enum class LoadResult {
  Loaded,       // the whole record was read
  Missing,      // there is no such file
  Unreachable,  // the file is there but could not be opened
  Short,        // the file holds less than a whole record
};
LoadResult load_record_file(const char* path, void* record, std::size_t size);  // size bytes
// Replaces the file whole with the record; FileError 5 when it cannot be held, 3 when not written.
void store_record_file(const char* path, const void* record, std::size_t size,
                       const char* operation);
// The day file: loaded only when whole; saved whole, creating the directory temp when needed
// (FileError 1 when it still cannot be created, 3 when not written).
bool load_day_file(const char* path, DayData* day);
void save_day_file(const char* path, const DayData& day);

// --- The ticket files (the race's tickets and the carried daily doubles), 53-byte Bet records.
void append_ticket(const char* path, const Bet& bet);  // FileError 5 open, 3 write
// Reads record index of the ticket file at path into bet: 1 read, 0 no such whole record (a partial
// record at the end is never read), -1 no file. A file that is there but cannot be opened is a
// failure, never "no tickets".
int read_ticket_record(const char* path, std::uint32_t index, Bet& bet);
std::uint32_t ticket_record_count(const char* path);  // whole records in the file; 0 when missing

}  // namespace game
