// The record files the game works on beside its two databases: topthree.dat (41-byte lines of the
// first three finishers), the ticket files (53-byte Bet records), highscor.dat (48-byte hscore
// records) and the files of one record, the day file and the progress files beside it. Every
// operation holds its file for exactly as long as it runs and is built from the steps of
// record_steps.h; a list or a record that is replaced is replaced whole.
#include "store/record_files.h"

#include <cstdint>
#include <filesystem>
#include <system_error>

#include "store/record_steps.h"
#include "store/shared_file.h"

namespace game {

using namespace record_steps;

namespace {

constexpr char kTopThreeFile[] = "topthree.dat";
constexpr char kScoreFile[] = "highscor.dat";

// topthree.dat held for update; created empty first when it does not exist. Creating it by append
// never empties a file another node made in the meantime.
HeldFile open_top_three() {
  HeldFile file = HeldFile::open(kTopThreeFile, "rb+");
  if (!file && !file_exists(kTopThreeFile)) {
    HeldFile::open(kTopThreeFile, "ab").close();
    file = HeldFile::open(kTopThreeFile, "rb+");
  }
  return file;
}

// A ticket file held for reading; holds nothing when there is none. A file that is there but cannot
// be opened ends the session: its tickets would otherwise be taken for none.
HeldFile open_ticket_file(const char* path) {
  HeldFile file = HeldFile::open(path, "rb");
  if (!file && file_exists(path)) {
    FileError(5, path, "GetTicket");
  }
  return file;
}

// Reads the list's records into list; returns their count, or the number read before a failure.
int read_scores(HeldFile& file, hscore* list, const char* operation, Failure* failure) {
  const long records = file.whole_records<hscore>();
  // Records past the tenth are never written by the program; in a damaged file they are ignored.
  const int count =
      records < 0 ? 0 : (records < kMostHighScores ? static_cast<int>(records) : kMostHighScores);
  for (int i = 0; i < count; ++i) {
    *failure = read_step(file, i, &list[i], operation);
    if (failure->code != 0) {
      return i;
    }
    list[i].Name[sizeof list[i].Name - 1] = '\0';
  }
  return count;
}

}  // namespace

// ---- topthree.dat.

std::uint32_t store_top_three_line(const TopThreeData& line) {
  const char* operation = "SaveTopThreeLine";
  HeldFile file = open_top_three();
  if (!file) {
    FileError(5, kTopThreeFile, operation);
    return 0;
  }
  const long count = file.whole_records<TopThreeData>();
  if (count < 0) {
    FileError(file, 6, operation);
    return 0;
  }
  TopThreeData existing;
  Failure failure;
  const long position = scan(
      file, 0, count, &existing, [](const TopThreeData& r) { return r.Used == 0; }, operation,
      &failure);
  if (failure.code == 0) {
    failure = write_step(file, position, line, operation);
  }
  report(file, failure);
  return failure.code == 0 ? static_cast<std::uint32_t>(position) : 0;
}

bool read_top_three_line(std::uint32_t line, TopThreeData* out, const char* operation) {
  return load_one(kTopThreeFile, out, static_cast<long>(line), operation);
}

void release_top_three_line(std::uint32_t line, const char* operation, bool must_reach) {
  if (!file_exists(kTopThreeFile)) {
    return;  // the histories were cleared with the file; nothing refers to it any more
  }
  HeldFile file = HeldFile::open(kTopThreeFile, "rb+");
  if (!file) {
    if (must_reach) {
      FileError(5, kTopThreeFile, operation);
    }
    return;
  }
  const long count = file.whole_records<TopThreeData>();
  if (count >= 0 && static_cast<long>(line) >= count) {
    return;  // a reference to no line: nothing to release
  }
  Failure failure{6, operation};
  if (count >= 0) {
    bool written = false;
    const auto one_fewer = [](TopThreeData& r) {
      if (r.Used == 0) {
        return false;  // already free; never wrapped round
      }
      --r.Used;
      return true;
    };
    failure = update_step<TopThreeData>(file, line, one_fewer, operation, &written);
  }
  // Nothing was written before a failure to read; only a failed write always counts.
  if (must_reach || failure.code == 3) {
    report(file, failure);
  }
}

void remove_top_three_file() {
  remove_data_file(kTopThreeFile);
}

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

// ---- highscor.dat.

bool update_high_score_file(const std::function<int(hscore* list, int count)>& change) {
  const char* operation = "UpdateHighScores";
  HeldFile file = HeldFile::open(kScoreFile, "ab+");
  if (!file) {
    return false;
  }
  hscore list[kMostHighScores + 1] = {};
  Failure failure;
  const int count = read_scores(file, list, operation, &failure);
  if (failure.code == 0) {
    const int kept = change(list, count);
    if (!file.replace(list, sizeof(hscore) * static_cast<std::size_t>(kept))) {
      failure = {3, operation};
    }
  }
  report(file, failure);
  return failure.code == 0;
}

int read_high_score_file(hscore* list, const char* operation) {
  HeldFile file = open_or_fail(kScoreFile, "rb", 5, operation);
  if (!file) {
    return -1;
  }
  Failure failure;
  const int count = read_scores(file, list, operation, &failure);
  report(file, failure);
  return failure.code == 0 ? count : -1;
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
  switch (replace_whole_file(path, record, size)) {
    case SaveResult::Saved:
      break;
    case SaveResult::OpenFailed:
      FileError(5, path, operation);
      break;
    case SaveResult::WriteFailed:
      FileError(3, path, operation);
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
  SaveResult result = replace_whole_file(path, &day, sizeof day);
  if (result == SaveResult::OpenFailed) {
    // The first save of a player's day makes the directory the day files live in.
    std::error_code error;
    std::filesystem::create_directory(std::filesystem::path(path).parent_path(), error);
    if (error) {
      FileError(1, path, "SaveDayDat");
      return;
    }
    result = replace_whole_file(path, &day, sizeof day);
  }
  if (result == SaveResult::OpenFailed) {
    FileError(1, path, "SaveDayDat");
  } else if (result == SaveResult::WriteFailed) {
    FileError(3, path, "SaveDayDat");
  }
}

}  // namespace game
