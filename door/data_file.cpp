// The file-system calls of door.h's DataFile: open, flock, pread and pwrite, ftruncate and fsync on
// the descriptor, and the scratch file of a whole-file replacement, made unnamed with O_TMPFILE
// where the file system has it and linked in under its scratch name only just before the rename
// that puts it in place. Every errno is sorted into a FileFault. An installed FileFaults plan is
// asked before every step and may fail it instead. Also the plain read of a file that is no data
// file (read_plain_file), which takes no lock and meets no plan.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "door.h"

namespace door {

namespace {

// Borrowed, not owned: whoever installs a plan must keep it alive until another plan or nullptr
// replaces it.
FileFaults* installed_faults = nullptr;

// Takes a raw errno, with 0 meaning success, so the results of write_all and of a std::error_code
// can be passed in without a test first. EWOULDBLOCK is what a non-blocking flock gives when
// another holder has the lock, hence Held.
FileFault fault_of(int error) {
  switch (error) {
    case 0:
      return FileFault::None;
    case ENOENT:
    case ENOTDIR:
      return FileFault::Missing;
    case EEXIST:
      return FileFault::Exists;
    case EWOULDBLOCK:
      return FileFault::Held;
    case EROFS:
    case EACCES:
    case EPERM:
      return FileFault::ReadOnly;
    case ENOSPC:
    case EDQUOT:
      return FileFault::NoSpace;
    default:
      return FileFault::Other;
  }
}

FileFault planned(FileStep step, const std::string& path) {
  return installed_faults != nullptr ? installed_faults->before(step, path.c_str())
                                     : FileFault::None;
}

int open_flags(FileAccess access, FileCreate create) {
  // Close-on-exec matters for the lock too: a flock lasts until every copy of the descriptor is
  // closed, so a program started from here would otherwise keep the file held. O_TRUNC is left out
  // because the open comes before the lock, when another node may still be using the contents.
  int flags = O_CLOEXEC;
  flags |=
      access == FileAccess::Read ? O_RDONLY : (access == FileAccess::Write ? O_WRONLY : O_RDWR);
  if (create == FileCreate::IfMissing) {
    flags |= O_CREAT;
  } else if (create == FileCreate::OnlyNew) {
    flags |= O_CREAT | O_EXCL;
  }
  return flags;
}

// Keeps the trailing slash so that a file in the root gives "/" and not an empty string:
// "data/player.dat" gives "data/", "/x" gives "/", and a bare "player.dat" gives ".".
std::string directory_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

// Writes all of size bytes, going on after short writes.
int write_all(int fd, long offset, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, bytes, size, offset);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    // A write that takes nothing while bytes remain is reported as a full disk; going round again
    // could loop forever.
    if (n <= 0) {
      return n < 0 ? errno : ENOSPC;
    }
    bytes += n;
    size -= static_cast<std::size_t>(n);
    offset += n;
  }
  return 0;
}

}  // namespace

const char* file_fault_text(FileFault fault) {
  switch (fault) {
    case FileFault::None:
      return "";
    case FileFault::Missing:
      return "it is not there";
    case FileFault::Exists:
      return "it exists already";
    case FileFault::Held:
      return "another node holds it";
    case FileFault::ReadOnly:
      return "the disk or the file is read-only";
    case FileFault::NoSpace:
      return "the disk is full";
    case FileFault::Other:
      break;
  }
  return "the system refused it";
}

FileFault planned_file_fault(FileStep step, const char* path) {
  return planned(step, path);
}

void set_file_faults(FileFaults* faults) {
  installed_faults = faults;
}

DataFile DataFile::open(const char* path, FileAccess access, FileCreate create, FileFault* fault) {
  DataFile file;
  file.path_ = path;
  *fault = planned(access == FileAccess::Read ? FileStep::Open : FileStep::OpenToWrite, file.path_);
  if (*fault != FileFault::None) {
    return file;
  }
  do {
    // The mode 0666 is only the upper limit, which the process's umask narrows, and it counts only
    // when the call creates the file.
    file.fd_ = ::open(path, open_flags(access, create), 0666);
  } while (file.fd_ < 0 && errno == EINTR);
  *fault = file.fd_ < 0 ? fault_of(errno) : FileFault::None;
  return file;
}

DataFile DataFile::scratch(const char* path, const char* scratch_name, FileFault* fault,
                           bool is_named_now) {
  DataFile file;
  file.path_ = scratch_name;
  *fault = planned(FileStep::OpenToWrite, file.path_);
  if (*fault != FileFault::None) {
    return file;
  }
  // An unnamed file is published through its /proc link, so it is only made where that exists.
  if (!is_named_now && ::access("/proc/self/fd", X_OK) == 0) {
    // O_TMPFILE takes a directory, and it has to be the target's own, since neither a link nor a
    // rename can cross file systems. O_EXCL must stay out of these flags, because it would forbid
    // linking the file in later. A failure here is not reported; the named file below is tried
    // instead.
    file.fd_ = ::open(directory_of(path).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  }
  if (file.fd_ >= 0) {
    file.is_unnamed_ = true;
  } else {
    file.fd_ = ::open(scratch_name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file.fd_ < 0 && errno == EEXIST) {
      // Left from a replacement that was broken off: only the holder of the file it replaces ever
      // makes one.
      ::unlink(scratch_name);
      file.fd_ = ::open(scratch_name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    }
  }
  *fault = file.fd_ < 0 ? fault_of(errno) : FileFault::None;
  if (file.fd_ >= 0) {
    // Set only once the descriptor is open, because close() unlinks this name: after a failed
    // creation it could remove a file this object never made.
    file.scratch_name_ = scratch_name;
  }
  return file;
}

// The scratch name is exchanged for an empty string, not just moved, because a moved-from string
// need not be empty and a name left behind would make the source's destructor unlink the file. The
// -1 likewise keeps the source from closing the descriptor.
DataFile::DataFile(DataFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      scratch_name_(std::exchange(other.scratch_name_, std::string())),
      is_unnamed_(std::exchange(other.is_unnamed_, false)) {}

DataFile& DataFile::operator=(DataFile&& other) noexcept {
  if (this != &other) {
    // Whatever this object held goes first: its descriptor and lock, and an unpublished scratch
    // file.
    close();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    scratch_name_ = std::exchange(other.scratch_name_, std::string());
    is_unnamed_ = std::exchange(other.is_unnamed_, false);
  }
  return *this;
}

DataFile::~DataFile() {
  close();
}

// May be called repeatedly, since each part resets what it releases. An unnamed scratch file
// vanishes with its descriptor, and a published one has had its scratch name cleared, so only a
// scratch file that still bears its scratch name is unlinked.
void DataFile::close() {
  if (fd_ >= 0) {
    ::close(std::exchange(fd_, -1));
  }
  if (!scratch_name_.empty() && !is_unnamed_) {
    ::unlink(scratch_name_.c_str());
  }
  scratch_name_.clear();
  is_unnamed_ = false;
}

FileFault DataFile::lock() {
  if (const FileFault fault = planned(FileStep::Lock, path_); fault != FileFault::None) {
    return fault;
  }
  for (;;) {
    // LOCK_NB makes a held file come back at once as Held; any waiting and retrying is up to the
    // caller. The lock belongs to this one open of the file, so a second open in the same process
    // is refused as well.
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
      return FileFault::None;
    }
    if (errno != EINTR) {
      return fault_of(errno);
    }
  }
}

long DataFile::read_at(long offset, void* data, std::size_t size, FileFault* fault) {
  *fault = planned(FileStep::Read, path_);
  if (*fault != FileFault::None) {
    return -1;
  }
  auto* bytes = static_cast<char*>(data);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd_, bytes + done, size - done, offset + static_cast<long>(done));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      *fault = fault_of(errno);
      // A fault part of the way through gives -1 even though data already holds some bytes, so the
      // buffer must not be used then.
      return -1;
    }
    if (n == 0) {
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long>(done);
}

FileFault DataFile::write_at(long offset, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  if (const FileFault fault = planned(FileStep::Write, path_); fault != FileFault::None) {
    // Leaves a torn write for the test to find: of 5 bytes, 2 are written. The outcome of this
    // half is dropped because the plan's fault is the one to report.
    write_all(fd_, offset, bytes, size / 2);
    return fault;
  }
  return fault_of(write_all(fd_, offset, bytes, size));
}

long DataFile::size(FileFault* fault) const {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) {
    *fault = fault_of(errno);
    return -1;
  }
  *fault = FileFault::None;
  return static_cast<long>(info.st_size);
}

FileFault DataFile::truncate(long size) {
  if (const FileFault fault = planned(FileStep::Truncate, path_); fault != FileFault::None) {
    return fault;
  }
  int result = 0;
  do {
    result = ::ftruncate(fd_, size);
  } while (result != 0 && errno == EINTR);
  return result == 0 ? FileFault::None : fault_of(errno);
}

FileFault DataFile::sync() {
  if (const FileFault fault = planned(FileStep::Sync, path_); fault != FileFault::None) {
    return fault;
  }
  return ::fsync(fd_) == 0 ? FileFault::None : fault_of(errno);
}

FileFault DataFile::sync_file_system() {
  if (const FileFault fault = planned(FileStep::Sync, path_); fault != FileFault::None) {
    return fault;
  }
  return ::syncfs(fd_) == 0 ? FileFault::None : fault_of(errno);
}

// Tells whether the file was removed or replaced by a rename since it was opened, in which case a
// lock on this descriptor no longer guards what path names. Device and inode together identify a
// file; a link count of 0 means its last name is gone.
bool DataFile::is_named_by(const char* path) const {
  struct stat held {};
  struct stat named {};
  return ::fstat(fd_, &held) == 0 && held.st_nlink > 0 && ::stat(path, &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Works in the order permissions, link, rename, so the file has its final mode before it appears
// under path. On a failure the scratch name stays set, and close() then removes the scratch file
// if it has been linked in. Nothing is synced here: sync() and sync_directory() are separate
// calls.
FileFault DataFile::publish(const char* path, const DataFile& replaced) {
  if (fd_ < 0 || scratch_name_.empty()) {
    return FileFault::Other;
  }
  // The new file keeps what the sysop set on the old one.
  Mode want;
  Mode have;
  // If either mode cannot be read, the replacement still goes ahead with the permissions it was
  // created with.
  if (replaced.mode(&want) && mode(&have)) {
    take_mode(want, have);
  }
  if (is_unnamed_) {
    if (const FileFault fault = planned(FileStep::Link, scratch_name_); fault != FileFault::None) {
      return fault;
    }
    const std::string link = "/proc/self/fd/" + std::to_string(fd_);
    // AT_SYMLINK_FOLLOW makes the call link the open file behind the /proc entry, not the entry
    // itself. Unlike a rename, a link never replaces an existing name, which is why a leftover has
    // to be unlinked before the second try.
    int linked =
        ::linkat(AT_FDCWD, link.c_str(), AT_FDCWD, scratch_name_.c_str(), AT_SYMLINK_FOLLOW);
    if (linked != 0 && errno == EEXIST) {
      ::unlink(scratch_name_.c_str());  // left by a replacement that was broken off
      linked = ::linkat(AT_FDCWD, link.c_str(), AT_FDCWD, scratch_name_.c_str(), AT_SYMLINK_FOLLOW);
    }
    if (linked != 0) {
      return fault_of(errno);
    }
    // From here on the file has a name, so close() must unlink it if the rename below does not
    // happen.
    is_unnamed_ = false;
  }
  if (const FileFault fault = planned(FileStep::Rename, scratch_name_); fault != FileFault::None) {
    return fault;
  }
  if (::rename(scratch_name_.c_str(), path) != 0) {
    return fault_of(errno);
  }
  // The scratch name no longer exists after the rename; clearing it stops close() from unlinking
  // it.
  scratch_name_.clear();
  return FileFault::None;
}

bool DataFile::mode(Mode* out) const {
  struct stat info {};
  if (fd_ < 0 || ::fstat(fd_, &info) != 0) {
    return false;
  }
  *out = {static_cast<std::uint32_t>(info.st_mode & 07777), static_cast<std::uint32_t>(info.st_uid),
          static_cast<std::uint32_t>(info.st_gid)};
  return true;
}

void DataFile::take_mode(const Mode& want, const Mode& have) const {
  if (want.bits != have.bits) {
    // Needed because creation was subject to the umask: with 022 a new file gets 0644, and an old
    // file's 0660 comes back only through fchmod, which ignores the umask.
    static_cast<void>(::fchmod(fd_, static_cast<mode_t>(want.bits)));
  }
  if (want.uid != have.uid || want.gid != have.gid) {
    static_cast<void>(::fchown(fd_, static_cast<uid_t>(want.uid), static_cast<gid_t>(want.gid)));
  }
}

std::FILE* DataFile::into_stream(const char* mode) {
  // The stream's mode must suit the access the file was opened with. On success the stream owns
  // the descriptor and its lock, and fclose releases both; on failure this object keeps them.
  std::FILE* stream = fd_ >= 0 ? ::fdopen(fd_, mode) : nullptr;
  if (stream != nullptr) {
    fd_ = -1;
  }
  return stream;
}

FileFault make_directory(const char* path) {
  if (const FileFault fault = planned(FileStep::OpenToWrite, path); fault != FileFault::None) {
    return fault;
  }
  std::error_code error;
  // Success is judged by the error code and not by the return value, which is also false when the
  // directory already exists.
  std::filesystem::create_directories(path, error);
  return fault_of(error.value());
}

// Both names must be on the same file system; a rename across two fails with EXDEV, which comes
// back as Other.
FileFault rename_file(const char* from, const char* to) {
  if (const FileFault fault = planned(FileStep::Rename, from); fault != FileFault::None) {
    return fault;
  }
  return ::rename(from, to) == 0 ? FileFault::None : fault_of(errno);
}

FileFault sync_directory(const char* path) {
  const std::string directory = directory_of(path);
  if (const FileFault fault = planned(FileStep::Sync, directory); fault != FileFault::None) {
    return fault;
  }
  // A directory can only be opened for reading, and that is enough for fsync.
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return fault_of(errno);
  }
  const FileFault fault = ::fsync(fd) == 0 ? FileFault::None : fault_of(errno);
  ::close(fd);
  return fault;
}

std::optional<std::string> read_plain_file(const std::string& path, std::size_t max_bytes) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    return std::nullopt;
  }
  // The bytes go straight into the result: a drop file's, which may hold a password, are copied
  // nowhere else.
  struct stat info {};
  const bool has_size = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  std::string bytes;
  // The extra byte leaves room for the read that finds the end of the file: a 300-byte file gets a
  // buffer of 301, the first read fills 300 and the second returns 0 without the buffer growing.
  // Anything but a regular file has no useful size and starts at 4096.
  bytes.resize(std::min(max_bytes, has_size ? static_cast<std::size_t>(info.st_size) + 1 : 4096));
  std::size_t done = 0;
  for (;;) {
    // Reached when the file is longer than its stated size or had none. The buffer doubles up to
    // max_bytes; once it is full at that limit, the next test ends the loop and the rest of the
    // file is left unread.
    if (done == bytes.size() && bytes.size() < max_bytes) {
      bytes.resize(std::min(max_bytes, bytes.size() * 2));
    }
    if (done == bytes.size()) {
      break;
    }
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) {
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(done);
  return bytes;
}

// Only the name goes: a process that still has the file open keeps its contents until it closes
// it.
FileFault remove_file(const char* path) {
  if (const FileFault fault = planned(FileStep::Remove, path); fault != FileFault::None) {
    return fault;
  }
  return ::unlink(path) == 0 ? FileFault::None : fault_of(errno);
}

}  // namespace door
