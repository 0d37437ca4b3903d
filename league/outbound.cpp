// The .flo rewrite under the .bsy lock. The lock is a file created exclusively; a mailer in a
// session with that board holds it, so we wait for it (a bounded time, sleeping between tries).
#include "outbound.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace league {

namespace {

constexpr int kBusyTries = 240;
constexpr int kBusyWaitMs = 250;  // 60 seconds in all

class BusyLock {
 public:
  explicit BusyLock(std::filesystem::path path) : path_(std::move(path)) {
    for (int k = 0; k < kBusyTries; ++k) {
      const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd >= 0) {
        const std::string pid = std::to_string(getpid()) + "\n";
        (void)!::write(fd, pid.data(), pid.size());
        ::close(fd);
        is_held_ = true;
        return;
      }
      if (errno != EEXIST) {
        return;
      }
      poll(nullptr, 0, kBusyWaitMs);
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

// The .flo's lines, without ours; our earlier packets are removed from disk as they are dropped.
std::vector<std::string> keep_others(const std::filesystem::path& flo,
                                     const std::filesystem::path& ours_dir) {
  std::vector<std::string> kept;
  std::ifstream in(flo);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    const std::filesystem::path named = attached_path(line);
    if (!line.empty() && named.parent_path() == ours_dir) {
      if (line[0] != '~') {
        std::error_code ignored;
        std::filesystem::remove(named, ignored);
      }
      continue;
    }
    if (!line.empty()) {
      kept.push_back(line);
    }
  }
  return kept;
}

// Rewrites the .flo in place: the .bsy lock keeps the mailer away meanwhile.
bool write_flo(const std::filesystem::path& flo, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line + "\n";
  }
  const int fd = ::open(flo.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    return false;
  }
  bool written = ::ftruncate(fd, 0) == 0;
  for (std::string_view rest = text; written && !rest.empty();) {
    const ssize_t n = ::write(fd, rest.data(), rest.size());
    written = n > 0;
    rest.remove_prefix(written ? static_cast<std::size_t>(n) : 0);
  }
  return ::close(fd) == 0 && written;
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
                  const std::filesystem::path& ours_dir, std::string* error) {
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
  std::vector<std::string> lines = keep_others(flo, ours_dir);
  std::string line = "^";  // built in two steps: GCC 12 warns falsely on "^" + string
  line += file.string();
  lines.push_back(std::move(line));
  if (!write_flo(flo, lines)) {
    *error = "cannot write " + flo.string();
    return false;
  }
  return true;
}

}  // namespace league
