// door.h's holds on players' names: an exclusive flock on temp/online/<encoded name>.hold. A
// holder locks the file, checks that the name still names the file it locked (a releasing holder
// removes the file while it still holds it, so one who waited on the removed file opens it again),
// then writes who it is into it: kind, node, process, since when, record. The file goes when the
// hold is released; one a killed process left stays unlocked, which is all that "offline" means,
// and the next holder of the name reuses it. Names are encoded byte by byte: ASCII letters, digits,
// '-' and '_' stand for themselves, every other byte is %XX, so no name can make a path of its
// own ("..", "/", controls).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "clock.h"
#include "door.h"
#include "session.h"

namespace door {

namespace {

constexpr char kHoldSuffix[] = ".hold";
constexpr std::int64_t kRetryMs = 50;
constexpr std::size_t kMostInfoBytes = 160;

bool stands_for_itself(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// The name a hold file's name stands for; false for a file no holder made.
bool decode_name(const std::string& file_name, std::string* name) {
  const std::size_t suffix = sizeof kHoldSuffix - 1;
  if (file_name.size() < suffix ||
      file_name.compare(file_name.size() - suffix, suffix, kHoldSuffix) != 0) {
    return false;
  }
  const std::size_t end = file_name.size() - suffix;
  name->clear();
  for (std::size_t k = 0; k < end; ++k) {
    const char c = file_name[k];
    if (c != '%') {
      if (!stands_for_itself(static_cast<unsigned char>(c))) {
        return false;
      }
      name->push_back(c);
      continue;
    }
    if (k + 2 >= end) {
      return false;
    }
    const int high = hex_value(file_name[k + 1]);
    const int low = hex_value(file_name[k + 2]);
    if (high < 0 || low < 0) {
      return false;
    }
    name->push_back(static_cast<char>(high * 16 + low));
    k += 2;
  }
  return true;
}

const char* kind_word(HoldKind kind) {
  return kind == HoldKind::Playing ? "playing" : "maintenance";
}

// Fills what the hold file says into *info; what it does not say keeps its default.
void parse_info(const std::string& text, PlayerOnline* info) {
  char kind[16] = "";
  long long since = 0;
  unsigned long record = 0;
  if (std::sscanf(text.c_str(), "%15s node %d pid %ld since %lld record %lu", kind, &info->node,
                  &info->pid, &since, &record) == 5) {
    info->kind = std::string(kind) == "maintenance" ? HoldKind::Maintenance : HoldKind::Playing;
    info->since_s = since;
    info->record = static_cast<std::uint32_t>(record);
  }
}

std::string absolute_hold_path(std::string_view name) {
  std::error_code error;
  const std::filesystem::path dir = std::filesystem::absolute(kHoldDirectory, error);
  return ((error ? std::filesystem::path(kHoldDirectory) : dir) / hold_file_name(name)).string();
}

DataFile open_hold_file(const std::string& path, FileFault* fault) {
  DataFile file = DataFile::open(path.c_str(), FileAccess::ReadWrite, FileCreate::IfMissing, fault);
  if (*fault == FileFault::Missing) {
    *fault = make_directory(std::filesystem::path(path).parent_path().c_str());
    if (*fault == FileFault::None) {
      file = DataFile::open(path.c_str(), FileAccess::ReadWrite, FileCreate::IfMissing, fault);
    }
  }
  return file;
}

// One attempt at the lock on path: Held with *file holding it, Busy, or Failed with *why.
HoldResult try_hold(const std::string& path, DataFile* file, FileFault* why) {
  // A file that its holder removed as it let go is opened again at once: the next one is free.
  for (int attempt = 0; attempt < 3; ++attempt) {
    *file = open_hold_file(path, why);
    if (!*file) {
      return HoldResult::Failed;
    }
    *why = file->lock();
    if (*why != FileFault::None) {
      file->close();
      return *why == FileFault::Held ? HoldResult::Busy : HoldResult::Failed;
    }
    if (file->is_named_by(path.c_str())) {
      return HoldResult::Held;
    }
    file->close();
  }
  return HoldResult::Busy;
}

}  // namespace

std::string hold_file_name(std::string_view name) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (stands_for_itself(byte)) {
      encoded.push_back(c);
    } else {
      encoded.push_back('%');
      encoded.push_back(kDigits[byte >> 4]);
      encoded.push_back(kDigits[byte & 15]);
    }
  }
  return encoded + kHoldSuffix;
}

PlayerHold PlayerHold::take(std::string_view name, HoldKind kind, std::int64_t wait_ms,
                            HoldResult* result, FileFault* why) {
  FileFault fault = FileFault::None;
  PlayerHold hold;
  hold.path_ = absolute_hold_path(name);
  const std::int64_t start_ms = active_clock().monotonic_now_ms();
  for (;;) {
    *result = try_hold(hold.path_, &hold.file_, &fault);
    if (*result != HoldResult::Busy || active_clock().monotonic_now_ms() - start_ms >= wait_ms) {
      break;
    }
    od_kernel();
    od_sleep(static_cast<std::int32_t>(kRetryMs));
  }
  if (why != nullptr) {
    *why = *result == HoldResult::Failed ? fault : FileFault::None;
  }
  if (*result != HoldResult::Held) {
    hold.file_.close();
    return hold;
  }
  hold.info_.name = std::string(name);
  hold.info_.kind = kind;
  hold.info_.node = od_control.od_node;
  hold.info_.pid = static_cast<long>(::getpid());
  hold.info_.since_s = active_clock().calendar_now_s();
  hold.info_.is_this_process = true;
  hold.write_info();
  return hold;
}

PlayerHold::PlayerHold(PlayerHold&& other) noexcept
    : file_(std::move(other.file_)), path_(std::move(other.path_)), info_(std::move(other.info_)) {}

PlayerHold& PlayerHold::operator=(PlayerHold&& other) noexcept {
  if (this != &other) {
    release();
    file_ = std::move(other.file_);
    path_ = std::move(other.path_);
    info_ = std::move(other.info_);
  }
  return *this;
}

PlayerHold::~PlayerHold() {
  release();
}

void PlayerHold::write_info() {
  char text[kMostInfoBytes];
  const int length = std::snprintf(text, sizeof text, "%s node %d pid %ld since %lld record %lu\n",
                                   kind_word(info_.kind), info_.node, info_.pid,
                                   static_cast<long long>(info_.since_s),
                                   static_cast<unsigned long>(info_.record));
  // What others read is only for their messages: a failure here changes nothing of the hold.
  if (file_.write_at(0, text, static_cast<std::size_t>(length)) == FileFault::None) {
    file_.truncate(length);
  }
}

void PlayerHold::note_record(std::uint32_t record) {
  if (file_ && info_.record != record) {
    info_.record = record;
    write_info();
  }
}

void PlayerHold::release() {
  if (!file_) {
    return;
  }
  // Removed while still locked, so that nobody can lock the name's file and lose it afterwards. A
  // child that inherited the lock (a fork) leaves the file to the process that took it.
  if (info_.pid == static_cast<long>(::getpid())) {
    remove_file(path_.c_str());
  }
  file_.close();
}

HoldResult hold_player_for_session(std::string_view name, std::int64_t wait_ms, FileFault* why) {
  Session& current = session();
  if (current.keeps_hold(name)) {
    return HoldResult::Held;
  }
  HoldResult result = HoldResult::Failed;
  PlayerHold hold = PlayerHold::take(name, HoldKind::Playing, wait_ms, &result, why);
  if (result == HoldResult::Held) {
    current.keep_hold(std::move(hold));
  }
  return result;
}

void note_session_record(std::string_view name, std::uint32_t record) {
  if (PlayerHold* hold = session().kept_hold(name)) {
    hold->note_record(record);
  }
}

std::string holder_text(const PlayerOnline& holder) {
  char since[16];
  format_local(since, sizeof since, "%H:%M", holder.since_s);
  const std::string where =
      " (node " + std::to_string(holder.node) + ", since " + std::string(since) + ")";
  return holder.kind == HoldKind::Playing
             ? holder.name + " is playing" + where
             : holder.name + "'s files are being changed by an editor or a repair" + where;
}

std::vector<PlayerOnline> players_online() {
  std::vector<PlayerOnline> online;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(kHoldDirectory, error)) {
    PlayerOnline info;
    if (!decode_name(entry.path().filename().string(), &info.name)) {
      continue;
    }
    FileFault fault = FileFault::None;
    DataFile file =
        DataFile::open(entry.path().c_str(), FileAccess::Read, FileCreate::Never, &fault);
    if (!file || file.lock() != FileFault::Held) {
      continue;  // gone, or nobody holds it
    }
    char text[kMostInfoBytes] = {};
    if (file.read_at(0, text, sizeof text - 1, &fault) > 0) {
      parse_info(text, &info);
    }
    info.is_this_process = info.pid == static_cast<long>(::getpid());
    online.push_back(std::move(info));
  }
  std::sort(online.begin(), online.end(),
            [](const PlayerOnline& a, const PlayerOnline& b) { return a.name < b.name; });
  return online;
}

}  // namespace door
