// The working files of a player's day: the files of one record (the day file and the progress files
// beside it) and the ticket files (53-byte Bet records). Every operation holds its file for exactly
// as long as it runs and is built from the steps of record_steps.h; a record that is replaced is
// replaced whole.
#include "store/working_files.h"

#include <cstdint>
#include <filesystem>
#include <system_error>

#include "store/record_steps.h"
#include "store/shared_file.h"

namespace game {

using namespace record_steps;

namespace {

// A ticket file held for reading; holds nothing when there is none. A file that is there but cannot
// be opened ends the session: its tickets would otherwise be taken for none.
HeldFile open_ticket_file(const char* path) {
  HeldFile file = HeldFile::open(path, "rb");
  if (!file && file_exists(path)) {
    FileError(5, path, "GetTicket");
  }
  return file;
}

}  // namespace

// ---- The ticket files.

void append_ticket(const char* path, const Bet& bet) {
  append_one(path, bet, 5, "SaveTicket");
}

int read_ticket_record(const char* path, std::uint32_t index, Bet& bet) {
  HeldFile file = open_ticket_file(path);
  if (!file) {
    return -1;
  }
  // Only whole records count: a record cut short by a crash is left unread.
  if (static_cast<long>(index) >= file.whole_records<Bet>()) {
    return 0;
  }
  const Failure failure = read_step(file, static_cast<long>(index), &bet, "GetTicket");
  report(file, failure);
  return failure.code == 0 ? 1 : 0;
}

std::uint32_t ticket_record_count(const char* path) {
  HeldFile file = open_ticket_file(path);
  const long count = file ? file.whole_records<Bet>() : 0;
  return count > 0 ? static_cast<std::uint32_t>(count) : 0;
}

// ---- Files of one record.

LoadResult load_record_file(const char* path, void* record, std::size_t size) {
  HeldFile file = HeldFile::open(path, "rb");
  if (!file) {
    return file_exists(path) ? LoadResult::Unreachable : LoadResult::Missing;
  }
  return file.read_at(0, record, size) ? LoadResult::Loaded : LoadResult::Short;
}

void store_record_file(const char* path, const void* record, std::size_t size,
                       const char* operation) {
  door::FileFault why = door::FileFault::None;
  switch (replace_whole_file(path, record, size, &why)) {
    case SaveResult::Saved:
      break;
    case SaveResult::OpenFailed:
      FileError(5, path, operation, why);
      break;
    case SaveResult::WriteFailed:
      FileError(3, path, operation, why);
      break;
  }
}

bool load_day_file(const char* path, DayData* day) {
  // A day file too short to hold a whole day (cut off by a full disk, say) is not used.
  DayData loaded;
  if (load_record_file(path, &loaded, sizeof loaded) != LoadResult::Loaded) {
    return false;
  }
  *day = loaded;
  return true;
}

void save_day_file(const char* path, const DayData& day) {
  door::FileFault why = door::FileFault::None;
  SaveResult result = replace_whole_file(path, &day, sizeof day, &why);
  if (result == SaveResult::OpenFailed && why == door::FileFault::Missing) {
    // The first save of a player's day makes the directory the day files live in.
    std::error_code error;
    std::filesystem::create_directory(std::filesystem::path(path).parent_path(), error);
    if (error) {
      FileError(1, path, "SaveDayDat", why);
      return;
    }
    result = replace_whole_file(path, &day, sizeof day, &why);
  }
  if (result == SaveResult::OpenFailed) {
    FileError(1, path, "SaveDayDat", why);
  } else if (result == SaveResult::WriteFailed) {
    FileError(3, path, "SaveDayDat", why);
  }
}

}  // namespace game
