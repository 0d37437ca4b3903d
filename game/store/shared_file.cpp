// Exclusive access to the shared data files, and the report of a failed file operation. A file is
// held with an exclusive flock on the whole file, taken right after the open and kept until the
// close, so every other process of the program is kept out in every mode, read-only included. An
// open that finds the file held retries for 20 seconds of the calendar clock, servicing the door
// and sleeping a few milliseconds between attempts. "w" never truncates before the lock is held,
// and a file that another process replaced (renamed over) while we waited for its lock is opened
// again by name. A HeldFile owns the stream, and with it the lock, until it is closed or destroyed;
// every write is flushed at once, so a failed write is reported by the call that made it.
#include "store/shared_file.h"

#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "common/timing.h"
#include "door.h"

namespace game {

namespace {

constexpr double kWaitLimitS = 20.0;
constexpr int kRetrySleepMs = 5;
constexpr char kScratchSuffix[] = ".tmp";  // beside a file being replaced

struct OpenMode {
  char direction = 0;   // 'r', 'w' or 'a'
  bool update = false;  // '+': read and write
};

bool parse_mode(const char* mode, OpenMode* out) {
  if (mode == nullptr || (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a')) {
    return false;
  }
  out->direction = mode[0];
  for (int k = 1; k < 3 && mode[k] != '\0'; ++k) {
    if (mode[k] == '+') {
      out->update = true;
    } else if (mode[k] != 'b' && mode[k] != 't') {
      return false;
    }
  }
  return true;
}

// Opens the stream without taking the lock and without truncating. "w" opens an existing file for
// update and creates a missing one exclusively, so that nothing is emptied before the lock is held.
std::FILE* open_unlocked(const char* name, const OpenMode& mode) {
  switch (mode.direction) {
    case 'r':
      return std::fopen(name, mode.update ? "r+b" : "rb");
    case 'a':
      return std::fopen(name, mode.update ? "a+b" : "ab");
    default:
      break;
  }
  for (;;) {
    if (std::FILE* existing = std::fopen(name, "r+b")) {
      return existing;
    }
    if (errno != ENOENT) {
      return nullptr;
    }
    if (std::FILE* created = std::fopen(name, "w+bx")) {
      return created;
    }
    if (errno != EEXIST) {
      return nullptr;
    }
  }
}

// True while name still refers to the file the stream holds (it was not renamed over or removed).
bool still_named(std::FILE* stream, const char* name) {
  struct stat held {};
  struct stat named {};
  return fstat(fileno(stream), &held) == 0 && held.st_nlink > 0 && stat(name, &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

double seconds_since(std::int64_t start_s) {
  return static_cast<double>(door::calendar_now_s() - start_s);
}

enum class LockResult { Locked, TimedOut, Failed };

LockResult lock_waiting(std::FILE* stream, std::int64_t start_s) {
  for (;;) {
    if (flock(fileno(stream), LOCK_EX | LOCK_NB) == 0) {
      return LockResult::Locked;
    }
    if (errno == EINTR) {
      continue;
    }
    if (errno != EWOULDBLOCK) {
      return LockResult::Failed;
    }
    if (seconds_since(start_s) >= kWaitLimitS) {
      return LockResult::TimedOut;
    }
    od_kernel();
    od_sleep(kRetrySleepMs);
  }
}

// Takes the lock on a freshly opened stream; reopens by name when the file was replaced meanwhile.
std::FILE* hold(const char* name, const OpenMode& mode, std::FILE* stream, std::int64_t start_s) {
  while (stream != nullptr) {
    if (lock_waiting(stream, start_s) != LockResult::Locked) {
      std::fclose(stream);
      return nullptr;
    }
    if (still_named(stream, name)) {
      return stream;
    }
    std::fclose(stream);
    if (seconds_since(start_s) >= kWaitLimitS) {
      return nullptr;
    }
    stream = open_unlocked(name, mode);
  }
  return nullptr;
}

}  // namespace

HeldFile HeldFile::open(const char* path, const char* mode) {
  const std::int64_t start_s = door::calendar_now_s();
  OpenMode parsed;
  if (path == nullptr || !parse_mode(mode, &parsed)) {
    return {};
  }
  // The door is serviced once before the attempt rather than after it: servicing may end the
  // session (a lost carrier), and the session-end saves must not find this file already held by us.
  od_kernel();
  HeldFile held(hold(path, parsed, open_unlocked(path, parsed), start_s), path);
  if (held && parsed.direction == 'w' && !held.truncate(0)) {
    held.close();
  }
  return held;
}

HeldFile HeldFile::create_new(const char* path) {
  const std::int64_t start_s = door::calendar_now_s();
  std::FILE* stream = std::fopen(path, "w+bx");
  if (stream == nullptr) {
    return {};
  }
  // Nobody waits on a file this young for long; if it is renamed away meanwhile, give up.
  if (lock_waiting(stream, start_s) != LockResult::Locked || !still_named(stream, path)) {
    std::fclose(stream);
    return {};
  }
  return {stream, path};
}

HeldFile::HeldFile(HeldFile&& other) noexcept
    : stream_(std::exchange(other.stream_, nullptr)),
      path_(std::move(other.path_)),
      read_end_(std::exchange(other.read_end_, -1)) {}

HeldFile& HeldFile::operator=(HeldFile&& other) noexcept {
  if (this != &other) {
    close();
    stream_ = std::exchange(other.stream_, nullptr);
    path_ = std::move(other.path_);
    read_end_ = std::exchange(other.read_end_, -1);
  }
  return *this;
}

HeldFile::~HeldFile() {
  close();
}

bool HeldFile::close() {
  read_end_ = -1;
  if (stream_ == nullptr) {
    return true;
  }
  // Closing the stream closes its descriptor, which releases the lock.
  return std::fclose(std::exchange(stream_, nullptr)) == 0;
}

std::FILE* HeldFile::release() {
  read_end_ = -1;
  return std::exchange(stream_, nullptr);
}

bool HeldFile::seek(long offset) {
  read_end_ = -1;
  return stream_ != nullptr && offset >= 0 && std::fseek(stream_, offset, SEEK_SET) == 0;
}

long HeldFile::size() {
  read_end_ = -1;
  if (stream_ == nullptr || std::fseek(stream_, 0, SEEK_END) != 0) {
    return -1;
  }
  return std::ftell(stream_);
}

bool HeldFile::read_at(long offset, void* data, std::size_t size) {
  // A read that goes on where the last one stopped keeps the stream's buffer: a scan of the file
  // then costs one system call per buffer, not one per record.
  if (offset != read_end_ && !seek(offset)) {
    return false;
  }
  read_end_ = -1;
  if (std::fread(data, size, 1, stream_) != 1) {
    return false;
  }
  read_end_ = offset + static_cast<long>(size);
  return true;
}

bool HeldFile::write_at(long offset, const void* data, std::size_t size) {
  return seek(offset) && std::fwrite(data, size, 1, stream_) == 1 && std::fflush(stream_) == 0;
}

bool HeldFile::append(const void* data, std::size_t size) {
  read_end_ = -1;
  return stream_ != nullptr && std::fseek(stream_, 0, SEEK_END) == 0 &&
         std::fwrite(data, size, 1, stream_) == 1 && std::fflush(stream_) == 0;
}

bool HeldFile::truncate(long size) {
  read_end_ = -1;  // what the stream has buffered may lie past the new end
  if (stream_ == nullptr || size < 0 || std::fflush(stream_) != 0) {
    return false;
  }
  std::error_code error;
  std::filesystem::resize_file(path_, static_cast<std::uintmax_t>(size), error);
  return !error;
}

bool HeldFile::replace(const void* data, std::size_t size) {
  if (stream_ == nullptr) {
    return false;
  }
  // The scratch file is only ever touched by the holder of the file, so its name needs no lock of
  // its own.
  const std::string scratch = path_ + kScratchSuffix;
  bool written = false;
  if (std::FILE* out = std::fopen(scratch.c_str(), "wb")) {
    written = std::fwrite(data, size, 1, out) == 1;
    written = std::fclose(out) == 0 && written;
  }
  if (!written || !replace_with(scratch.c_str())) {
    std::remove(scratch.c_str());
    return false;
  }
  return true;
}

bool HeldFile::replace_with(const char* built_path) {
  std::error_code error;
  if (stream_ != nullptr) {
    std::filesystem::rename(built_path, path_, error);
  }
  return stream_ != nullptr && !error;
}

std::FILE* ExclusiveFileOpen(const char* pszFileName, const char* pszMode, int* phHandle) {
  std::FILE* stream = HeldFile::open(pszFileName, pszMode).release();
  if (stream != nullptr && phHandle != nullptr) {
    *phHandle = fileno(stream);
  }
  return stream;
}

void ExclusiveFileClose(std::FILE* pfFile, int /*hHandle*/) {
  if (pfFile != nullptr) {
    std::fclose(pfFile);
  }
}

SaveResult replace_whole_file(const char* path, const void* data, std::size_t size) {
  HeldFile held = HeldFile::open(path, "ab");
  if (!held) {
    return SaveResult::OpenFailed;
  }
  return held.replace(data, size) ? SaveResult::Saved : SaveResult::WriteFailed;
}

void remove_data_file(const char* path) {
  std::remove(path);
  std::remove((std::string(path) + kScratchSuffix).c_str());
}

void FileError(HeldFile& file, int FError, const char* FunctionName) {
  const std::string path = file.path();
  file.close();
  FileError(FError, path.c_str(), FunctionName);
}

void FileError(int FError, const char* PathInfo, const char* FunctionName) {
  od_printf("\n\r");
  switch (FError) {
    case 1:
      od_printf("Function %s was unable to save the file\n\r", FunctionName);
      break;
    case 2:
      od_printf("Function %s was unable to append the file\n\r", FunctionName);
      break;
    case 3:
      od_printf("Function %s was unable to write to the file\n\r", FunctionName);
      break;
    case 4:
      od_printf("Function %s was unable to read from the file\n\r", FunctionName);
      break;
    case 5:
      od_printf("Function %s was unable to open the file\n\r", FunctionName);
      break;
    case 6:
      od_printf("Seek error in Function %s with file\n\r", FunctionName);
      break;
    default:
      break;
  }
  if (FError >= 1 && FError <= 6) {
    od_printf("%s\n\r", PathInfo);
  }
  TimedWait(5.0, TRUE);
  od_exit(FError, FALSE);
}

}  // namespace game
