// Exclusive access to the shared data files, and the report of a failed file operation. A file is
// held with an exclusive lock on the whole file, taken right after the open and kept until the
// close, so every other process of the program is kept out in every mode, read-only included. An
// open that finds the file held retries for 20 seconds of the calendar clock, servicing the door
// and sleeping a few milliseconds between attempts. "w" never truncates before the lock is held,
// and then only through the held descriptor; a file that another process replaced (renamed over)
// while we waited for its lock is opened again by name. A HeldFile owns the file, and with it the
// lock, until it is closed or destroyed. Whole-file replacements are built in a scratch file,
// synced and renamed into place; a scratch file a killed process left is removed by the next
// holder.
#include "store/shared_file.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "common/timing.h"
#include "store/block_cache.h"

namespace game {

namespace {

using door::DataFile;
using door::FileAccess;
using door::FileCreate;
using door::FileFault;

constexpr double kWaitLimitS = 20.0;
constexpr int kRetrySleepMs = 5;
constexpr char kScratchSuffix[] = ".tmp";  // beside a file being replaced

struct OpenMode {
  char direction = 0;    // 'r', 'w' or 'a'
  bool update = false;   // '+': read and write
  bool creates = false;  // 'r' that creates a missing file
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

// Opens the file without taking the lock and without emptying it.
DataFile open_unlocked(const char* name, const OpenMode& mode, FileFault* fault) {
  const FileAccess access = mode.update
                                ? FileAccess::ReadWrite
                                : (mode.direction == 'r' ? FileAccess::Read : FileAccess::Write);
  const FileCreate create =
      mode.direction == 'r' && !mode.creates ? FileCreate::Never : FileCreate::IfMissing;
  return DataFile::open(name, access, create, fault);
}

double seconds_since(std::int64_t start_s) {
  return static_cast<double>(door::calendar_now_s() - start_s);
}

// Takes the lock, retrying while another process holds it; Held after 20 seconds of that.
FileFault lock_waiting(DataFile& file, std::int64_t start_s) {
  for (;;) {
    const FileFault fault = file.lock();
    if (fault != FileFault::Held || seconds_since(start_s) >= kWaitLimitS) {
      return fault;
    }
    od_kernel();
    od_sleep(kRetrySleepMs);
  }
}

// Takes the lock on a freshly opened file; opens it again by name when it was replaced meanwhile.
FileFault hold(const char* name, const OpenMode& mode, DataFile& file, std::int64_t start_s) {
  FileFault fault = FileFault::None;
  while (file) {
    fault = lock_waiting(file, start_s);
    if (fault != FileFault::None) {
      file.close();
      return fault;
    }
    if (file.is_named_by(name)) {
      return FileFault::None;
    }
    file.close();
    if (seconds_since(start_s) >= kWaitLimitS) {
      return FileFault::Held;
    }
    file = open_unlocked(name, mode, &fault);
  }
  return fault;
}

std::string stream_mode(const OpenMode& mode) {
  std::string text(1, mode.direction);
  return text + (mode.update ? "+b" : "b");
}

}  // namespace

HeldFile::HeldFile() = default;

HeldFile HeldFile::open(const char* path, const char* mode, Leftovers leftovers) {
  return open_as(path, mode, false, leftovers);
}

HeldFile HeldFile::open_to_update(const char* path) {
  return open_as(path, "rb+", true, Leftovers::Removed);
}

HeldFile HeldFile::open_as(const char* path, const char* mode, bool creates, Leftovers leftovers) {
  const std::int64_t start_s = door::calendar_now_s();
  OpenMode parsed;
  HeldFile held;
  if (path == nullptr || !parse_mode(mode, &parsed)) {
    held.fault_ = FileFault::Other;
    return held;
  }
  parsed.creates = creates;
  // The door is serviced once before the attempt rather than after it: servicing may end the
  // session (a lost carrier), and the session-end saves must not find this file already held by us.
  od_kernel();
  held.path_ = path;
  held.mode_ = stream_mode(parsed);
  held.appends_ = parsed.direction == 'a';
  held.file_ = open_unlocked(path, parsed, &held.fault_);
  if (held.fault_ == FileFault::None) {
    held.fault_ = hold(path, parsed, held.file_, start_s);
  }
  if (!held) {
    return held;
  }
  held.cache_ = std::make_unique<BlockCache>();
  // Only a holder of path ever makes its scratch file, so one found now was left by a replacement
  // that was broken off.
  if (leftovers == Leftovers::Removed) {
    door::remove_file((held.path_ + kScratchSuffix).c_str());
  }
  if (parsed.direction == 'w' && !held.truncate(0)) {
    held.close();
  }
  return held;
}

HeldFile HeldFile::create_new(const char* path) {
  const std::int64_t start_s = door::calendar_now_s();
  HeldFile held;
  held.path_ = path;
  held.mode_ = "r+b";
  held.file_ = DataFile::open(path, FileAccess::ReadWrite, FileCreate::OnlyNew, &held.fault_);
  if (!held) {
    return held;
  }
  // Nobody waits on a file this young for long; if it is renamed away meanwhile, give up.
  held.fault_ = lock_waiting(held.file_, start_s);
  if (held.fault_ != FileFault::None || !held.file_.is_named_by(path)) {
    held.file_.close();
    return held;
  }
  held.cache_ = std::make_unique<BlockCache>();
  return held;
}

HeldFile::HeldFile(HeldFile&& other) noexcept = default;

HeldFile& HeldFile::operator=(HeldFile&& other) noexcept {
  if (this != &other) {
    close();
    file_ = std::move(other.file_);
    path_ = std::move(other.path_);
    mode_ = std::move(other.mode_);
    appends_ = other.appends_;
    defers_ = other.defers_;
    size_ = other.size_;
    fault_ = other.fault_;
    cache_ = std::move(other.cache_);
  }
  return *this;
}

HeldFile::~HeldFile() {
  close();
}

bool HeldFile::fail(FileFault fault) {
  fault_ = fault == FileFault::None ? FileFault::Other : fault;
  return false;
}

bool HeldFile::load_size() {
  if (!file_) {
    return fail(FileFault::Other);
  }
  if (size_ < 0) {
    size_ = file_.size(&fault_);
  }
  return size_ >= 0 || fail(fault_);
}

bool HeldFile::mode(door::DataFile::Mode* out) const {
  return file_.mode(out);
}

bool HeldFile::close() {
  const bool flushed = !file_ || flush();
  file_.close();
  cache_.reset();
  size_ = -1;
  defers_ = false;
  return flushed;
}

std::FILE* HeldFile::release() {
  if (!file_ || !flush()) {
    return nullptr;
  }
  cache_.reset();
  size_ = -1;
  return file_.into_stream(mode_.c_str());
}

long HeldFile::size() {
  return load_size() ? size_ : -1;
}

bool HeldFile::read_at(long offset, void* data, std::size_t size) {
  if (offset < 0 || !load_size()) {
    return fail(FileFault::Other);
  }
  if (offset + static_cast<long>(size) > size_) {
    return fail(FileFault::Other);  // the file ends before the bytes asked for
  }
  const FileFault fault = cache_->read(file_, offset, data, size, size_);
  return fault == FileFault::None || fail(fault);
}

void HeldFile::defer_writes() {
  defers_ = true;
}

bool HeldFile::flush() {
  if (!file_ || !cache_) {
    return true;
  }
  const FileFault fault = cache_->flush(file_);
  return fault == FileFault::None || fail(fault);
}

bool HeldFile::sync() {
  if (!file_ || !flush()) {
    return fail(fault_);
  }
  const FileFault fault = file_.sync();
  return fault == FileFault::None || fail(fault);
}

bool HeldFile::write_at(long offset, const void* data, std::size_t size) {
  if (offset < 0 || !load_size()) {
    return fail(FileFault::Other);
  }
  if (appends_) {
    offset = size_;
  }
  const long end = offset + static_cast<long>(size);
  if (defers_) {
    const FileFault fault = cache_->write_later(file_, offset, data, size, size_);
    size_ = end > size_ ? end : size_;
    return fault == FileFault::None || fail(fault);
  }
  // What the write is about to cover, so that a write that fails midway can be undone.
  const long old_size = size_;
  std::string previous;
  if (offset < old_size) {
    previous.resize(static_cast<std::size_t>((end < old_size ? end : old_size) - offset));
    if (cache_->read(file_, offset, previous.data(), previous.size(), size_) != FileFault::None) {
      previous.clear();  // a file opened for writing only; there is nothing to read back
    }
  }
  const FileFault fault = file_.write_at(offset, data, size);
  if (fault != FileFault::None) {
    restore(offset, previous, old_size);
    return fail(fault);
  }
  cache_->written(offset, data, size);
  size_ = end > size_ ? end : size_;
  return true;
}

bool HeldFile::restore(long offset, const std::string& previous, long old_size) {
  bool whole = true;
  if (!previous.empty()) {
    whole = file_.write_at(offset, previous.data(), previous.size()) == FileFault::None;
  }
  whole = file_.truncate(old_size) == FileFault::None && whole;
  cache_->cut(0);
  return whole;
}

bool HeldFile::append(const void* data, std::size_t size) {
  return load_size() && write_at(size_, data, size);
}

bool HeldFile::truncate(long size) {
  if (size < 0 || !file_ || !flush()) {
    return fail(FileFault::Other);
  }
  const FileFault fault = file_.truncate(size);
  if (fault != FileFault::None) {
    return fail(fault);
  }
  cache_->cut(size);
  size_ = size;
  return true;
}

bool HeldFile::replace(const void* data, std::size_t size) {
  if (!file_) {
    return fail(FileFault::Other);
  }
  HeldFile built = build_beside(nullptr, path_.c_str());
  if (!built) {
    return fail(built.fault_);
  }
  const FileFault fault = built.file_.write_at(0, data, size);
  return fault == FileFault::None ? replace_with(built) : fail(fault);
}

HeldFile HeldFile::build_beside(const char* scratch_name, const char* shown_path,
                                bool is_named_now) {
  HeldFile built;
  built.path_ = shown_path;
  built.mode_ = "r+b";
  const std::string name = scratch_name != nullptr ? scratch_name : path_ + kScratchSuffix;
  built.file_ = DataFile::scratch(path_.c_str(), name.c_str(), &built.fault_, is_named_now);
  // Locked from the start, so that once it has taken this file's place a node that opens the new
  // file waits until its builder lets go.
  if (built && (built.fault_ = built.file_.lock()) != FileFault::None) {
    built.file_.close();
  }
  if (built) {
    built.size_ = 0;
    built.cache_ = std::make_unique<BlockCache>();
  }
  return built;
}

bool HeldFile::replace_with(HeldFile& built) {
  if (!file_ || !built) {
    return fail(FileFault::Other);
  }
  if (!built.sync()) {
    return fail(built.fault_);
  }
  const FileFault fault = built.file_.publish(path_.c_str(), file_);
  if (fault != FileFault::None) {
    built.close();
    return fail(fault);
  }
  // This descriptor still holds the old file, which no name refers to any more.
  cache_->clear();
  size_ = -1;
  return true;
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

SaveResult replace_whole_file(const char* path, const void* data, std::size_t size,
                              door::FileFault* why) {
  HeldFile held = HeldFile::open(path, "ab");
  const SaveResult result =
      !held ? SaveResult::OpenFailed
            : (held.replace(data, size) ? SaveResult::Saved : SaveResult::WriteFailed);
  if (why != nullptr) {
    *why = result == SaveResult::Saved ? FileFault::None : held.fault();
  }
  return result;
}

void remove_data_file(const char* path) {
  door::remove_file(path);
  door::remove_file((std::string(path) + kScratchSuffix).c_str());
}

void FileError(HeldFile& file, int FError, const char* FunctionName) {
  const std::string path = file.path();
  const FileFault why = file.fault();
  file.close();
  FileError(FError, path.c_str(), FunctionName, why);
}

void FileError(int FError, const char* PathInfo, const char* FunctionName) {
  FileError(FError, PathInfo, FunctionName, FileFault::None);
}

void FileError(int FError, const char* PathInfo, const char* FunctionName, door::FileFault why) {
  static const char* const kFirstLines[] = {
      "Function %s was unable to save the file\n\r",
      "Function %s was unable to append the file\n\r",
      "Function %s was unable to write to the file\n\r",
      "Function %s was unable to read from the file\n\r",
      "Function %s was unable to open the file\n\r",
      "Seek error in Function %s with file\n\r",
  };
  const bool is_known = FError >= 1 && FError <= 6;
  // What the caller cannot tell from the two lines, but the sysop must know to mend it.
  const bool names_why = why == FileFault::ReadOnly || why == FileFault::NoSpace;
  od_printf("\n\r");
  if (is_known) {
    od_printf(kFirstLines[FError - 1], FunctionName);
    od_printf("%s\n\r", PathInfo);
    if (names_why) {
      od_printf("(%s)\n\r", door::file_fault_text(why));
    }
  }
  char line[512];
  std::snprintf(line, sizeof line, "File error %d in %s on %s%s%s", FError, FunctionName, PathInfo,
                why == FileFault::None ? "" : ": ", door::file_fault_text(why));
  door::log_line(line);
  TimedWait(5.0, TRUE);
  od_exit(FError, FALSE);
}

}  // namespace game
