// league.log beside league.cfg: one line for every packet a run handles, and for every packet it
// queues. "TIME FILE SENDER WHAT", the time in UTC. The file and sender fields come from outside,
// so they pass through printable() and lose their blanks; nothing secret is ever written here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace league {

class LeagueLog {
 public:
  explicit LeagueLog(std::filesystem::path path) : path_(std::move(path)) {}
  void write(std::int64_t at_s, std::string_view file, std::string_view sender,
             std::string_view what) const;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace league
