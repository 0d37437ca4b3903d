// The league's file layer on the system calls: O_NOFOLLOW on every open, O_TMPFILE (or O_EXCL) for
// scratch files, fsync before every rename and on the directory after it, and the door's
// planned_file_fault before each step.
#include "league_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "door.h"

namespace league {

namespace {

// True when the step may go ahead. On false the callers return failure without making the system
// call, so a planned fault takes much the same path as a real one.
bool planned(door::FileStep step, const std::filesystem::path& path) {
  return door::planned_file_fault(step, path.c_str()) == door::FileFault::None;
}

int open_retrying(const char* path, int flags, mode_t mode) {
  int fd = -1;
  do {
    // O_CLOEXEC is added for every caller, so a program started from this process does not inherit
    // the descriptor. mode matters only when the flags create a file.
    fd = ::open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool sync_directory(const std::filesystem::path& dir) {
  if (!planned(door::FileStep::Sync, dir)) {
    return false;
  }
  // The parent of a bare file name is an empty path, which open would refuse, so "." stands in for
  // it.
  const int fd = open_retrying(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY, 0);
  if (fd < 0) {
    return false;
  }
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

}  // namespace

ReadOnlyFile ReadOnlyFile::open(const std::filesystem::path& path, std::string* why) {
  ReadOnlyFile file;
  if (!planned(door::FileStep::Open, path)) {
    *why = "cannot be opened";
    return file;
  }
  // O_NONBLOCK keeps the open from waiting when the path is a FIFO without a writer; the S_ISREG
  // test then refuses it. O_NOFOLLOW covers only the last part of the path.
  const int fd = open_retrying(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0);
  struct stat info {};
  // When the open fails, fstat is not called, so errno still holds the open's error for the ELOOP
  // test below.
  if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    *why = fd < 0 && errno == ELOOP ? "is a symbolic link"
           : fd < 0                 ? "cannot be opened"
                                    : "is not a regular file";
    if (fd >= 0) {
      ::close(fd);
    }
    return file;
  }
  file.fd_ = fd;
  file.size_ = static_cast<std::uint64_t>(info.st_size);
  return file;
}

// The source is left with -1, so its destructor does not close the descriptor that now belongs
// here.
ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_) {}

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far is closed first, or the assignment would leak it.
    if (fd_ >= 0) {
      ::close(fd_);
    }
    fd_ = std::exchange(other.fd_, -1);
    size_ = other.size_;
  }
  return *this;
}

ReadOnlyFile::~ReadOnlyFile() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

// A constructor cannot return failure, so it is kept in error_, and write() and finish() then
// return false.
NewFile::NewFile(std::filesystem::path path, unsigned mode, Sync sync)
    : path_(std::move(path)), scratch_(path_.string() + ".tmp"), sync_(sync) {
  if (!planned(door::FileStep::OpenToWrite, scratch_)) {
    error_ = "cannot create " + scratch_;
    return;
  }
  // The scratch file is made in the target's own directory because rename and linkat do not work
  // across file systems.
  const std::filesystem::path dir = path_.parent_path().empty() ? "." : path_.parent_path();
  // An O_TMPFILE file has no name until finish() links it, so the kernel discards it if the
  // process dies first. Where that open fails, the branch below makes a named scratch file
  // instead.
  fd_ = open_retrying(dir.c_str(), O_TMPFILE | O_RDWR, 0644);
  is_unnamed_ = fd_ >= 0;
  if (fd_ < 0) {
    // A scratch file left by a run that was killed: only a run holding the spool's lock makes one.
    ::unlink(scratch_.c_str());
    fd_ = open_retrying(scratch_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
  }
  // Creation is subject to the umask while fchmod is not, so a mode other than 0644 is set
  // explicitly afterwards.
  if (fd_ < 0) {
    error_ = "cannot create " + scratch_;
  } else if (mode != 0644) {
    ::fchmod(fd_, static_cast<mode_t>(mode));
  }
}

NewFile::~NewFile() {
  // After a successful finish() fd_ is -1 and nothing happens here. Otherwise the file is given
  // up: it is closed, and the scratch name is removed if it has one.
  if (fd_ >= 0) {
    ::close(fd_);
    if (!is_unnamed_) {
      ::unlink(scratch_.c_str());
    }
  }
}

bool NewFile::write(std::string_view bytes) {
  if (fd_ < 0 || !error_.empty()) {
    return false;
  }
  if (!planned(door::FileStep::Write, scratch_)) {
    error_ = "cannot write " + path_.string();
    return false;
  }
  while (!bytes.empty()) {
    // pwrite may take less than it was given: if 4096 of 10000 bytes go out, the next round sends
    // the other 5904 from offset 4096. written_ lasts between calls, so repeated writes follow one
    // another.
    const ssize_t n = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(written_));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      error_ = "cannot write " + path_.string() + (errno == ENOSPC ? ": the disk is full" : "");
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
    written_ += static_cast<std::uint64_t>(n);
  }
  return true;
}

// The order is data to disk, scratch name, rename, directory to disk. The target keeps its old
// content until the rename, so a failure before that leaves it untouched.
bool NewFile::finish() {
  if (fd_ < 0 || !error_.empty()) {
    return false;
  }
  const auto fail = [&](const char* what) {
    error_ = std::string("cannot ") + what + " " + path_.string();
    return false;
  };
  // The sync comes before the rename because after a crash the new name could otherwise point to
  // data that never reached the disk.
  if (!planned(door::FileStep::Sync, scratch_) || (sync_ == Sync::Now && ::fsync(fd_) != 0)) {
    return fail("sync");
  }
  // This starts the writing but does not wait for it, so with Sync::Later a true result does not
  // mean the data would survive a crash. sync_file_system is what waits.
  if (sync_ == Sync::Later) {
    // The disk starts on it now, so the sync of the whole file system later waits less.
    ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
  }
  // linkat cannot replace an existing name, so the file is not linked to the target directly. It
  // gets the scratch name, freed just before, and the rename then replaces the target in one step.
  if (is_unnamed_) {
    if (!planned(door::FileStep::Link, scratch_)) {
      return fail("name");
    }
    ::unlink(scratch_.c_str());
    const std::string link = "/proc/self/fd/" + std::to_string(fd_);
    if (::linkat(AT_FDCWD, link.c_str(), AT_FDCWD, scratch_.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      return fail("name");
    }
    // From here the destructor has a name to remove if the rename fails.
    is_unnamed_ = false;
  }
  if (!planned(door::FileStep::Rename, scratch_) ||
      ::rename(scratch_.c_str(), path_.c_str()) != 0) {
    return fail("rename into");
  }
  ::close(std::exchange(fd_, -1));
  // The rename has already happened here, so a failure at this point means the new content is in
  // place but may not survive a crash.
  if (sync_ == Sync::Now && !sync_directory(path_.parent_path())) {
    return fail("sync the directory of");
  }
  return true;
}

bool write_file(const std::filesystem::path& path, std::string_view bytes, std::string* error,
                unsigned mode, Sync sync) {
  NewFile file(path, mode, sync);
  if (file.write(bytes) && file.finish()) {
    return true;
  }
  if (error != nullptr) {
    *error = file.error();
  }
  return false;
}

std::optional<std::string> read_file(const std::filesystem::path& path, std::size_t max_bytes) {
  std::string why;
  const ReadOnlyFile file = ReadOnlyFile::open(path, &why);
  // The size is checked before the buffer is allocated, and a file over max_bytes is refused, not
  // cut.
  if (!file || file.size() > max_bytes || !planned(door::FileStep::Read, path)) {
    return std::nullopt;
  }
  std::string bytes(static_cast<std::size_t>(file.size()), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        ::pread(file.fd(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    // 0 means the file has become shorter since it was opened; giving up avoids returning the zero
    // bytes the buffer was filled with.
    if (n <= 0) {
      return std::nullopt;
    }
    done += static_cast<std::size_t>(n);
  }
  return bytes;
}

bool append_line(const std::filesystem::path& path, std::string_view line) {
  if (!planned(door::FileStep::OpenToWrite, path)) {
    return false;
  }
  const int fd = open_retrying(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW, 0644);
  if (fd < 0) {
    return false;
  }
  bool written = planned(door::FileStep::Write, path);
  // The line goes out in a single write with O_APPEND, which places it at the current end of the
  // file even when others append too. The caller supplies the line feed, and a partial write
  // counts as failure.
  written = written && ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  ::close(fd);
  return written;
}

bool remove_path(const std::filesystem::path& path) {
  if (!planned(door::FileStep::Remove, path)) {
    return false;
  }
  // A file that is already gone counts as removed, so the call can be repeated.
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool rename_path(const std::filesystem::path& from, const std::filesystem::path& to, Sync sync) {
  if (!planned(door::FileStep::Rename, from)) {
    return false;
  }
  // Only the directory of the new name is synced, and with Sync::Later not even that.
  return ::rename(from.c_str(), to.c_str()) == 0 &&
         (sync == Sync::Later || sync_directory(to.parent_path()));
}

bool sync_file_system(const std::filesystem::path& path) {
  if (!planned(door::FileStep::Sync, path)) {
    return false;
  }
  // O_DIRECTORY means path must be a directory; syncfs then writes out the whole file system it is
  // on.
  const int fd = open_retrying(path.c_str(), O_RDONLY | O_DIRECTORY, 0);
  if (fd < 0) {
    return false;
  }
  const bool synced = ::syncfs(fd) == 0;
  ::close(fd);
  return synced;
}

bool make_directory(const std::filesystem::path& path) {
  std::error_code error;
  // The error is ignored because the lstat below decides: a directory that already exists is a
  // success. lstat does not follow links, so a symbolic link to a directory gives false.
  std::filesystem::create_directories(path, error);
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace league
