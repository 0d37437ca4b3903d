// The steps every operation of the record layer is built from, on a file it holds: read one
// record, write one, update one (read, change, write back), scan records in order until one is
// wanted; and the whole one-record operations made of them. A failed step yields its FileError
// code (6 seek, 4 read, 3 write) and the operation's name; report() closes the file before it
// ends the session. Only the record layer's own files include this.
#pragma once

#include <cstdint>
#include <filesystem>
#include <system_error>

#include "store/shared_file.h"

namespace game::record_steps {

// A failed step: its FileError code and the operation it is reported under.
struct Failure {
  int code = 0;  // 0 = none; 6 seek, 4 read, 3 write
  const char* operation = nullptr;
};

// Ends the session for a failed step, closing the file first; does nothing for no failure.
inline void report(HeldFile& file, const Failure& failure) {
  if (failure.code != 0) {
    FileError(file, failure.code, failure.operation);
  }
}

// Holds path in mode for one operation; when that fails the session ends with code.
inline HeldFile open_or_fail(const char* path, const char* mode, int code, const char* operation) {
  HeldFile file = HeldFile::open(path, mode);
  if (!file) {
    FileError(code, path, operation);
  }
  return file;
}

// Whether path names a file; an error while looking counts as no.
inline bool file_exists(const char* path) {
  std::error_code ignored;
  return std::filesystem::exists(path, ignored);
}

// Reads record index whole into *record.
template <typename Record>
Failure read_step(HeldFile& file, long index, Record* record, const char* operation) {
  if (index < 0) {
    return {6, operation};  // the one position a seek refuses
  }
  return file.read_record(index, record) ? Failure{} : Failure{4, operation};
}

// Writes record at index, flushed.
template <typename Record>
Failure write_step(HeldFile& file, long index, const Record& record, const char* operation) {
  if (index < 0) {
    return {6, operation};
  }
  return file.write_record(index, record) ? Failure{} : Failure{3, operation};
}

// Reads record index, lets change alter it and writes it back when change returns true; *written
// says whether it was. The one read-modify-write of a record.
template <typename Record, typename Change>
Failure update_step(HeldFile& file, long index, Change&& change, const char* operation,
                    bool* written) {
  Record record;
  *written = false;
  if (const Failure failure = read_step(file, index, &record, operation); failure.code != 0) {
    return failure;
  }
  if (!change(record)) {
    return {};
  }
  const Failure failure = write_step(file, index, record, operation);
  *written = failure.code == 0;
  return failure;
}

// Reads records first, first + 1, ... below limit into *record and returns the number of the first
// one for which stop(*record) is true; limit (or first, when there is nothing to read) when none
// is. A failed read ends the scan on that record, left in *failure.
template <typename Record, typename Stop>
long scan(HeldFile& file, long first, long limit, Record* record, Stop&& stop,
          const char* operation, Failure* failure) {
  long index = first;
  for (; index < limit; ++index) {
    *failure = read_step(file, index, record, operation);
    if (failure->code != 0 || stop(*record)) {
      break;
    }
  }
  return index;
}

// Whole operations on one record.

// Whole records in the file at path; 0 when it cannot be opened (not an error).
template <typename Record>
std::int32_t count_records(const char* path) {
  HeldFile file = HeldFile::open(path, "rb");
  const long count = file ? file.whole_records<Record>() : 0;
  return count > 0 ? static_cast<std::int32_t>(count) : 0;
}

// Reads record index of the file at path ("rb": 5, 6, 4); false after a failure.
template <typename Record>
bool load_one(const char* path, Record* record, long index, const char* operation) {
  HeldFile file = open_or_fail(path, "rb", 5, operation);
  if (!file) {
    return false;
  }
  const Failure failure = read_step(file, index, record, operation);
  report(file, failure);
  return failure.code == 0;
}

// Writes record at index of the file at path in place ("rb+": 5, 6, 3).
template <typename Record>
void store_one(const char* path, const Record& record, long index, const char* operation) {
  HeldFile file = open_or_fail(path, "rb+", 5, operation);
  if (file) {
    report(file, write_step(file, index, record, operation));
  }
}

// Appends record at the end of the file at path ("ab": open_code, then 3); false after a failure.
template <typename Record>
bool append_one(const char* path, const Record& record, int open_code, const char* operation) {
  HeldFile file = open_or_fail(path, "ab", open_code, operation);
  if (!file) {
    return false;
  }
  if (!file.append(&record, sizeof record)) {
    FileError(file, 3, operation);
    return false;
  }
  return true;
}

}  // namespace game::record_steps
