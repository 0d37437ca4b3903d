// The .flo rewrite under the .bsy lock. The lock is a file created exclusively, holding the
// holder's process number; a mailer in a session with that board holds it, so we wait for it (a
// bounded time, sleeping between tries). One left by a process that no longer runs (a run that was
// killed) is stale and removed.
#include "outbound.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <sstream>
#include <vector>

#include "door.h"
#include "league_io.h"

namespace league {

namespace {

constexpr int kBusyTries = 240;
constexpr int kBusyWaitMs = 250;  // 60 seconds in all

class BusyLock {
 public:
  explicit BusyLock(std::filesystem::path path) : path_(std::move(path)) {
    for (int k = 0; k < kBusyTries; ++k) {
      if (door::planned_file_fault(door::FileStep::OpenToWrite, path_.c_str()) !=
          door::FileFault::None) {
        return;
      }
      if (try_create()) {
        is_held_ = true;
        return;
      }
      if (errno != EEXIST) {
        return;
      }
      if (!is_stale()) {
        poll(nullptr, 0, kBusyWaitMs);
      }
    }
  }
  ~BusyLock() {
    if (is_held_) {
      ::unlink(path_.c_str());
    }
  }
  BusyLock(const BusyLock&) = delete;
  BusyLock& operator=(const BusyLock&) = delete;
  bool is_held() const { return is_held_; }

 private:
  // Creates the lock with this process's number in it, in one step where the system allows: an
  // unnamed file is written, then linked in under the lock's name, so that a run killed at any
  // moment leaves no lock without a number (which could never be told stale). False with errno
  // EEXIST when the lock is taken.
  bool try_create() const {
    const std::string pid = std::to_string(getpid()) + "\n";
    const std::filesystem::path dir = path_.parent_path().empty() ? "." : path_.parent_path();
    const int unnamed = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    if (unnamed >= 0) {
      const bool written =
          ::write(unnamed, pid.data(), pid.size()) == static_cast<ssize_t>(pid.size());
      const std::string link = "/proc/self/fd/" + std::to_string(unnamed);
      const bool linked = written && ::linkat(AT_FDCWD, link.c_str(), AT_FDCWD, path_.c_str(),
                                              AT_SYMLINK_FOLLOW) == 0;
      const int error = errno;
      ::close(unnamed);
      errno = linked ? 0 : (written ? error : EIO);
      return linked;
    }
    const int fd =
        ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
      return false;
    }
    (void)!::write(fd, pid.data(), pid.size());
    ::close(fd);
    return true;
  }

  // A lock whose holder's process is gone is removed; true when it was.
  bool is_stale() const {
    const auto text = read_file(path_, 64);
    long pid = 0;
    if (!text || std::sscanf(text->c_str(), "%ld", &pid) != 1 || pid <= 0) {
      return false;
    }
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH && remove_path(path_);
  }

  std::filesystem::path path_;
  bool is_held_ = false;
};

// The path an attach line names, without its flavour character.
std::filesystem::path attached_path(const std::string& line) {
  if (!line.empty() && (line[0] == '^' || line[0] == '#' || line[0] == '~' || line[0] == '-')) {
    return line.substr(1);
  }
  return line;
}

// The .flo's lines without the ours that are replaced; those files are removed as they are
// dropped.
std::vector<std::string> keep_others(
    const std::filesystem::path& flo, const std::filesystem::path& ours_dir,
    const std::function<bool(const std::filesystem::path&)>& replaces) {
  std::vector<std::string> kept;
  std::istringstream in(read_file(flo, 16 * 1024 * 1024).value_or(""));
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    const std::filesystem::path named = attached_path(line);
    if (!line.empty() && named.parent_path() == ours_dir && replaces(named)) {
      if (line[0] != '~') {
        remove_path(named);
      }
      continue;
    }
    if (!line.empty()) {
      kept.push_back(line);
    }
  }
  return kept;
}

}  // namespace

std::filesystem::path outbound_for(const std::filesystem::path& outbound, std::uint16_t own_zone,
                                   const FtnAddress& to) {
  if (to.zone == own_zone) {
    return outbound;
  }
  char suffix[8];
  std::snprintf(suffix, sizeof suffix, ".%03x", to.zone);
  std::filesystem::path dir = outbound;
  if (dir.filename().empty()) {
    dir = dir.parent_path();  // "outbound/" names the same directory as "outbound"
  }
  dir.replace_filename(dir.filename().string() + suffix);
  return dir;
}

bool queue_attach(const std::filesystem::path& outbound, std::uint16_t own_zone,
                  const FtnAddress& to, const std::filesystem::path& file,
                  const std::filesystem::path& ours_dir,
                  const std::function<bool(const std::filesystem::path&)>& replaces,
                  std::string* error, Sync sync) {
  const std::filesystem::path dir = outbound_for(outbound, own_zone, to);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const std::string base = bso_base_name(to);
  BusyLock lock(dir / (base + ".bsy"));
  if (!lock.is_held()) {
    *error = "the outbound " + dir.string() + " is busy or not writable (" + base + ".bsy)";
    return false;
  }
  const std::filesystem::path flo = dir / (base + ".flo");
  std::string text;
  for (const std::string& line : keep_others(flo, ours_dir, replaces)) {
    text += line + "\n";
  }
  text += "^";  // built in two steps: GCC 12 warns falsely on "^" + string
  text += file.string() + "\n";
  std::string why;
  // The mailer marks and rewrites the lines it has sent, often as a user of its own in a group
  // shared with the BBS: the list stays writable by that group.
  if (!write_file(flo, text, &why, 0664, sync)) {
    *error = why;
    return false;
  }
  return true;
}

}  // namespace league
