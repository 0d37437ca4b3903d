// Exclusive access to the shared data files, and the report of a failed file operation. A file is
// held with an exclusive flock on the whole file, taken right after the open and kept until the
// close, so every other process of the program is kept out in every mode, read-only included. An
// open that finds the file held retries for 20 seconds of the calendar clock, servicing the door
// and sleeping a few milliseconds between attempts. "w" never truncates before the lock is held,
// and a file that another process replaced (renamed over) while we waited for its lock is opened
// again by name.
#include "store/shared_file.h"

#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>

#include "common/timing.h"
#include "door.h"

namespace game {

namespace {

constexpr double kWaitLimitS = 20.0;
constexpr int kRetrySleepMs = 5;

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

std::FILE* ExclusiveFileOpen(const char* pszFileName, const char* pszMode, int* phHandle) {
  const std::int64_t start_s = door::calendar_now_s();
  OpenMode mode;
  if (pszFileName == nullptr || !parse_mode(pszMode, &mode)) {
    return nullptr;
  }
  // The door is serviced once before the attempt rather than after it: servicing may end the
  // session (a lost carrier), and the session-end saves must not find this file already held by us.
  od_kernel();
  std::FILE* stream = hold(pszFileName, mode, open_unlocked(pszFileName, mode), start_s);
  if (stream == nullptr) {
    return nullptr;
  }
  if (mode.direction == 'w') {
    std::error_code error;
    std::filesystem::resize_file(pszFileName, 0, error);
    if (error) {
      std::fclose(stream);
      return nullptr;
    }
  }
  if (phHandle != nullptr) {
    *phHandle = fileno(stream);
  }
  return stream;
}

void ExclusiveFileClose(std::FILE* pfFile, int /*hHandle*/) {
  // Closing the stream closes its descriptor, which releases the lock.
  if (pfFile != nullptr) {
    std::fclose(pfFile);
  }
}

std::FILE* exclusive_file_create_new(const char* path, int* phHandle) {
  const std::int64_t start_s = door::calendar_now_s();
  std::FILE* stream = std::fopen(path, "w+bx");
  if (stream == nullptr) {
    return nullptr;
  }
  // Nobody waits on a file this young for long; if it is renamed away meanwhile, give up.
  if (lock_waiting(stream, start_s) != LockResult::Locked || !still_named(stream, path)) {
    std::fclose(stream);
    return nullptr;
  }
  if (phHandle != nullptr) {
    *phHandle = fileno(stream);
  }
  return stream;
}

SaveResult replace_held_file(const char* path, const void* data, std::size_t size) {
  // The scratch file is only ever touched by the holder of path, so its name needs no lock of its
  // own.
  const std::string scratch = std::string(path) + ".tmp";
  bool written = false;
  if (std::FILE* out = std::fopen(scratch.c_str(), "wb")) {
    written = std::fwrite(data, size, 1, out) == 1;
    written = std::fclose(out) == 0 && written;
  }
  std::error_code error;
  if (written) {
    std::filesystem::rename(scratch, path, error);
  }
  if (!written || error) {
    std::filesystem::remove(scratch, error);
    return SaveResult::WriteFailed;
  }
  return SaveResult::Saved;
}

SaveResult replace_whole_file(const char* path, const void* data, std::size_t size) {
  int handle = -1;
  std::FILE* held = ExclusiveFileOpen(path, "ab", &handle);
  if (held == nullptr) {
    return SaveResult::OpenFailed;
  }
  const SaveResult result = replace_held_file(path, data, size);
  ExclusiveFileClose(held, handle);
  return result;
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
