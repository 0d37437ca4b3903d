// The one way every data file is opened: held by this process alone for one operation, waiting up
// to 20 seconds for another node to let go; and the one way a failed file operation ends the
// session. A held file is a HeldFile, which owns the open file and its lock and gives both up when
// it is destroyed, so no path out of an operation (a return, a report, an unwinding session) can
// leave a file locked. This is the only place that opens, locks, reads, writes, truncates and
// replaces data files; the record layer (record_files.h) builds every typed operation on it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace game {

// Result of a whole-file replacement.
enum class SaveResult { Saved, OpenFailed, WriteFailed };

// An open data file held under an exclusive lock on the whole file, from a successful open until it
// is closed or destroyed. Move-only: exactly one owner releases the lock. Every read and write
// moves all the bytes it is given or reports false; offsets are in bytes from the start of the
// file.
class HeldFile {
 public:
  HeldFile() = default;  // holds nothing

  // Opens path in mode ("rb", "rb+", "wb", "ab", "ab+", "wt", ...) for this process alone, waiting
  // up to 20 seconds for another holder while servicing the door. Holds nothing on a bad mode, a
  // missing file for "r", another holder past 20 seconds, or any other failure. "w" empties the
  // file only once the lock is held.
  static HeldFile open(const char* path, const char* mode);
  // Creates path for reading and writing only if it does not exist yet; holds nothing when it
  // exists (another node made it first) or cannot be created.
  static HeldFile create_new(const char* path);

  HeldFile(HeldFile&& other) noexcept;
  HeldFile& operator=(HeldFile&& other) noexcept;
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  ~HeldFile();  // closes the file, which releases the lock

  explicit operator bool() const { return stream_ != nullptr; }
  const char* path() const { return path_.c_str(); }  // as it was opened; kept after close()

  long size();                                                     // bytes; -1 when unknown
  bool read_at(long offset, void* data, std::size_t size);         // exactly size bytes
  bool write_at(long offset, const void* data, std::size_t size);  // exactly size bytes, flushed
  bool append(const void* data, std::size_t size);                 // at the end, flushed
  bool truncate(long size);  // cuts the file to size bytes (or extends it with zeros)
  // Replaces the whole contents with size bytes while the file stays held: they are written to a
  // scratch file beside it that is then renamed over it, so a process killed at any moment leaves
  // the old or the new contents, never an empty or half-written file.
  bool replace(const void* data, std::size_t size);
  // Puts the complete file built at built_path in this file's place with one rename while this one
  // stays held, so a node waiting for it opens the new file. False when the rename failed; the
  // built file is then left where it was.
  bool replace_with(const char* built_path);

  // Record k of a file of Records lies at byte k * sizeof(Record).
  template <typename Record>
  long whole_records() {  // -1 when the size is unknown; a trailing partial record is not counted
    const long bytes = size();
    return bytes < 0 ? -1 : bytes / static_cast<long>(sizeof(Record));
  }
  template <typename Record>
  bool read_record(long index, Record* record) {
    return index >= 0 && read_at(index * static_cast<long>(sizeof(Record)), record, sizeof *record);
  }
  template <typename Record>
  bool write_record(long index, const Record& record) {
    return index >= 0 &&
           write_at(index * static_cast<long>(sizeof(Record)), &record, sizeof record);
  }

  bool close();          // releases the file now; false when buffered writes could not be completed
  std::FILE* release();  // hands the stream and its lock over; the caller closes the stream

 private:
  HeldFile(std::FILE* stream, const char* path) : stream_(stream), path_(path) {}
  bool seek(long offset);

  std::FILE* stream_ = nullptr;
  std::string path_;
  long read_end_ = -1;  // where the last read stopped, -1 after anything else
};

// The open of HeldFile::open as a stream: nullptr when it fails; stores the OS handle in *phHandle.
std::FILE* ExclusiveFileOpen(const char* pszFileName, const char* pszMode, int* phHandle);
void ExclusiveFileClose(std::FILE* pfFile, int hHandle);  // closes the stream and releases the lock

// Reports a failed step (1 save, 2 append, 3 write, 4 read, 5 open, 6 seek), waits five seconds or
// for a key and ends the session with FError as the exit code. Returns only when the session is
// already ending.
void FileError(int FError, const char* PathInfo, const char* FunctionName);
// Closes file first, so that neither the report's wait nor the session-end saves find it still
// held by this process, then reports through FileError with the file's path.
void FileError(HeldFile& file, int FError, const char* FunctionName);

// Replaces the whole contents of path with size bytes, holding path exclusively meanwhile (see
// HeldFile::replace). OpenFailed when path cannot be held, e.g. its directory is missing.
SaveResult replace_whole_file(const char* path, const void* data, std::size_t size);

// Removes a data file together with any scratch file a broken-off replacement left beside it.
void remove_data_file(const char* path);

}  // namespace game
