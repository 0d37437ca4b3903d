// Player login: player.dat holds a header record and then one 57-byte record per player. The caller
// is found by his exact name (letter case counts) from record 1 on, or appended as a new player
// under one exclusive hold, so two nodes adding players at once get different record numbers.
#include "store/player_file.h"

#include <cstdio>
#include <cstring>

#include "common/file_time.h"
#include "door.h"
#include "store/record_files.h"
#include "store/shared_file.h"
#include "store/state.h"

namespace game {

namespace {

constexpr char kPlayerFile[] = "player.dat";
constexpr long kRecordSize = sizeof(PlayerData);

PlayerData header_record() {
  PlayerData header{};
  char text[sizeof(PlayerData)] = {};
  std::snprintf(text, sizeof text, "%s\r\n", kVersionLabel);
  std::memcpy(&header, text, sizeof header);
  return header;
}

// A stored name equals the caller's when it has the same characters up to its terminator; a field
// without a terminator never matches.
bool name_matches(const PlayerData& record, const char* user_name) {
  const std::size_t length = std::strlen(user_name);
  return length < sizeof record.Name && std::memcmp(record.Name, user_name, length) == 0 &&
         record.Name[length] == '\0';
}

// Creates player.dat with its header when it does not exist. Another node that creates it first
// keeps its file; ours is never written over it.
void create_player_file() {
  int handle = -1;
  std::FILE* stream = exclusive_file_create_new(kPlayerFile, &handle);
  if (stream == nullptr) {
    return;
  }
  const PlayerData header = header_record();
  // A node that got in between the creation and the lock has already written the header.
  if (std::fseek(stream, 0, SEEK_END) == 0 && std::ftell(stream) == 0 &&
      std::fwrite(&header, sizeof header, 1, stream) != 1) {
    ExclusiveFileClose(stream, handle);
    FileError(3, kPlayerFile, "ProcessPlayerDat");
    return;
  }
  ExclusiveFileClose(stream, handle);
}

// Scans from record 1 for the caller; returns the number of the first match, or 0. Only whole
// records are compared, so a partial last record never matches.
std::uint32_t find_player(const char* user_name) {
  int handle = -1;
  std::FILE* stream = ExclusiveFileOpen(kPlayerFile, "rb", &handle);
  if (stream == nullptr) {
    FileError(5, kPlayerFile, "ProcessPlayerDat");
    return 0;
  }
  std::uint32_t found = 0;
  PlayerData record;
  if (std::fseek(stream, kRecordSize, SEEK_SET) == 0) {
    for (std::uint32_t number = 1; std::fread(&record, sizeof record, 1, stream) == 1; ++number) {
      if (name_matches(record, user_name)) {
        found = number;
        break;
      }
    }
  }
  ExclusiveFileClose(stream, handle);
  return found;
}

// Appends PDat under one hold and returns the record number at which it landed. A trailing partial
// record is written over, and a file that lost its header gets it back first.
std::uint32_t append_player() {
  int handle = -1;
  std::FILE* stream = ExclusiveFileOpen(kPlayerFile, "rb+", &handle);
  if (stream == nullptr) {
    FileError(5, kPlayerFile, "ProcessPlayerDat");
    return 0;
  }
  long records = 0;
  if (std::fseek(stream, 0, SEEK_END) == 0) {
    records = std::ftell(stream) / kRecordSize;
  }
  bool written = true;
  if (records < 1) {
    const PlayerData header = header_record();
    written =
        std::fseek(stream, 0, SEEK_SET) == 0 && std::fwrite(&header, sizeof header, 1, stream) == 1;
    records = 1;
  }
  written = written && std::fseek(stream, records * kRecordSize, SEEK_SET) == 0 &&
            std::fwrite(&PDat, sizeof PDat, 1, stream) == 1;
  written = std::fflush(stream) == 0 && written;
  ExclusiveFileClose(stream, handle);
  if (!written) {
    FileError(3, kPlayerFile, "ProcessPlayerDat");
    return 0;
  }
  return static_cast<std::uint32_t>(records);
}

}  // namespace

int ProcessPlayerDat() {
  int handle = -1;
  if (std::FILE* existing = ExclusiveFileOpen(kPlayerFile, "rb", &handle)) {
    ExclusiveFileClose(existing, handle);
  } else {
    create_player_file();
  }
  const std::uint32_t found = find_player(od_control.user_name);
  if (found != 0) {
    record_number = found;
    LoadPlayerRecord(&PDat, &record_number);
    return 0;
  }
  PDat = PlayerData{};
  std::memcpy(PDat.Name, od_control.user_name, strnlen(od_control.user_name, sizeof PDat.Name - 1));
  door::LocalTime long_ago;
  long_ago.year = 1996;
  long_ago.month = 1;
  long_ago.day = 1;
  PDat.LastTimePlayed = file_from_calendar(door::from_local(long_ago));
  record_number = append_player();
  return 0;
}

}  // namespace game
