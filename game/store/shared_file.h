// The one way every data file is opened: held by this process alone for one operation, waiting up
// to 20 seconds for another node to let go; and the one way a failed file operation ends the
// session. A held file is a HeldFile, which owns the open file and its lock and gives both up when
// it is destroyed, so no path out of an operation (a return, a report, an unwinding session) can
// leave a file locked. This is the only place that opens, locks, reads, writes, truncates and
// replaces data files; the record layer (record_files.h) builds every typed operation on it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

#include "door.h"

namespace game {

// Result of a whole-file replacement.
enum class SaveResult { Saved, OpenFailed, WriteFailed };

// What an open does about a scratch file that a broken-off replacement may have left beside the
// file: Removed looks for one and removes it; Known is for a caller that listed the directory and
// removes any it found itself.
enum class Leftovers : unsigned char { Removed, Known };

class BlockCache;

// An open data file held under an exclusive lock on the whole file, from a successful open until it
// is closed or destroyed. Move-only: exactly one owner releases the lock. Every read and write
// moves all the bytes it is given or reports false, and fault() then says why; offsets are in
// bytes from the start of the file. Reads go through a small cache of file blocks, so a scan or a
// sort costs one system call per block, not one per record.
class HeldFile {
 public:
  HeldFile();  // holds nothing

  // Opens path in mode ("rb", "rb+", "wb", "ab", "ab+", "wt", ...) for this process alone, waiting
  // up to 20 seconds for another holder while servicing the door. Holds nothing on a bad mode, a
  // missing file for "r", another holder past 20 seconds, or any other failure. "w" empties the
  // file only once the lock is held, through the held descriptor.
  static HeldFile open(const char* path, const char* mode,
                       Leftovers leftovers = Leftovers::Removed);
  // Opens path for reading and writing at any offset as "rb+" does, but creates it empty when it
  // is missing; never empties it.
  static HeldFile open_to_update(const char* path);
  // Creates path for reading and writing only if it does not exist yet; holds nothing when it
  // exists (another node made it first) or cannot be created.
  static HeldFile create_new(const char* path);

  HeldFile(HeldFile&& other) noexcept;
  HeldFile& operator=(HeldFile&& other) noexcept;
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  ~HeldFile();  // closes the file, which releases the lock

  explicit operator bool() const { return static_cast<bool>(file_); }
  const char* path() const { return path_.c_str(); }  // as it was opened; kept after close()
  door::FileFault fault() const { return fault_; }    // why the open or the last call failed

  long size();                                                     // bytes; -1 when unknown
  bool read_at(long offset, void* data, std::size_t size);         // exactly size bytes
  bool write_at(long offset, const void* data, std::size_t size);  // exactly size bytes
  bool append(const void* data, std::size_t size);                 // at the end
  bool truncate(long size);  // cuts the file to size bytes (or extends it with zeros)
  // A write that fails part of the way (a full disk) puts back what the file held before: the
  // bytes it overwrote and its old length. With deferred writes (for a whole rewrite of the file,
  // such as a sort) written bytes stay in the cache until flush(), close() or the cache needs
  // their room; they are then not put back after a failure.
  void defer_writes();
  bool flush();  // writes what deferred writes left in the cache
  bool sync();   // flushes, then waits until the contents are on the disk

  // Replaces the whole contents with size bytes while the file stays held: they are written to a
  // scratch file beside it, synced to the disk and renamed over it, so a process killed at any
  // moment leaves the old or the new contents, never an empty or half-written file.
  bool replace(const void* data, std::size_t size);
  // A new empty file beside this one, held, that is to take its place through replace_with;
  // failures in it are reported under shown_path. While it is built it has no name where the system
  // allows it and is_named_now is not asked, else scratch_name (nullptr: this file's path with
  // ".tmp", which the next holder of this file removes should a killed process leave it behind).
  HeldFile build_beside(const char* scratch_name, const char* shown_path,
                        bool is_named_now = false);
  // Syncs built and puts it in this file's place with one rename while this one stays held, so a
  // node waiting for it opens the new file, which built still holds until it is closed. False
  // when that failed; this file is then unchanged and built is closed.
  bool replace_with(HeldFile& built);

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

  bool mode(door::DataFile::Mode* out) const;  // its permission bits and owner; false on a fault
  bool close();          // releases the file now; false when deferred writes could not be made
  std::FILE* release();  // hands the file and its lock over as a stream; the caller closes it

 private:
  static HeldFile open_as(const char* path, const char* mode, bool creates, Leftovers leftovers);
  bool fail(door::FileFault fault);  // notes fault and returns false
  bool load_size();
  bool restore(long offset, const std::string& previous, long old_size);

  door::DataFile file_;
  std::string path_;
  std::string mode_;
  bool appends_ = false;  // "a": every write goes to the end
  bool defers_ = false;
  long size_ = -1;  // the file's length while held, -1 until asked
  door::FileFault fault_ = door::FileFault::None;
  std::unique_ptr<BlockCache> cache_;
};

// The open of HeldFile::open as a stream: nullptr when it fails; stores the OS handle in *phHandle.
std::FILE* ExclusiveFileOpen(const char* pszFileName, const char* pszMode, int* phHandle);
void ExclusiveFileClose(std::FILE* pfFile, int hHandle);  // closes the stream and releases the lock

// Reports a failed step (1 save, 2 append, 3 write, 4 read, 5 open, 6 seek), waits five seconds or
// for a key and ends the session with FError as the exit code. Returns only when the session is
// already ending.
void FileError(int FError, const char* PathInfo, const char* FunctionName);
// The same with the reason the system gave: a read-only or full disk is named on a line of its own,
// and the log gets the whole report with its reason.
void FileError(int FError, const char* PathInfo, const char* FunctionName, door::FileFault why);
// Closes file first, so that neither the report's wait nor the session-end saves find it still
// held by this process, then reports through FileError with the file's path and fault.
void FileError(HeldFile& file, int FError, const char* FunctionName);

// Replaces the whole contents of path with size bytes, holding path exclusively meanwhile (see
// HeldFile::replace). OpenFailed when path cannot be held, e.g. its directory is missing; *why
// (when given) says what failed.
SaveResult replace_whole_file(const char* path, const void* data, std::size_t size,
                              door::FileFault* why = nullptr);

// Removes a data file together with any scratch file a broken-off replacement left beside it.
void remove_data_file(const char* path);

}  // namespace game
