// The check and its repair while callers play. A player who is online keeps his day, tickets and
// cash in memory and saves them when he pleases, so the check neither judges nor mends his files
// in temp/: it names him on a LEFT line instead. A repair changes another player's files only while
// it holds that player's name (door.h's hold, as maintenance) and after reading again that his
// record still names him: a login of his then waits for the mend, and a sort of player.dat that
// would renumber him cannot run meanwhile. A change of his files broken off (his journal) is
// completed first; a plain check does not judge files that such a change is still to complete.
// topthree.dat's Used counts are mended only while nobody plays, since a race being recorded counts
// its runners before their histories name the line.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "door.h"
#include "online_checks.h"
#include "store/file_bytes.h"
#include "store/player_journal.h"

namespace app {

using namespace game;

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kMendHoldWaitMs = 2000;
constexpr std::size_t kMostPlayerFileBytes = std::size_t{64} << 20;

std::string stored_name(std::string_view players, std::uint32_t record) {
  const std::size_t at = static_cast<std::size_t>(record) * sizeof(PlayerData);
  if (record == 0 || at + sizeof(PlayerData) > players.size()) {
    return "";
  }
  const char* name = players.data() + at;
  return {name, strnlen(name, sizeof(PlayerData::Name))};
}

bool names_exactly(std::string_view players, std::uint32_t record, const std::string& name) {
  const std::size_t at = static_cast<std::size_t>(record) * sizeof(PlayerData);
  return record >= 1 && at + sizeof(PlayerData) <= players.size() &&
         std::memchr(players.data() + at, 0, sizeof(PlayerData::Name)) != nullptr &&
         stored_name(players, record) == name;
}

// The record a login of name finds: the first that names it exactly; 0 for none.
std::uint32_t record_of(std::string_view players, const door::PlayerOnline& holder) {
  if (holder.record != 0 && names_exactly(players, holder.record, holder.name)) {
    return holder.record;
  }
  for (std::uint32_t k = 1; (k + 1) * sizeof(PlayerData) <= players.size(); ++k) {
    if (names_exactly(players, k, holder.name)) {
      return k;
    }
  }
  return 0;
}

// The record a day file or one beside it belongs to: temp/<record>.<ext>.
std::uint32_t record_of_path(const std::string& path) {
  const fs::path p(path);
  const std::string stem = p.stem().string();
  if (p.parent_path() != "temp" || stem.empty() || stem.size() > 9 ||
      stem.find_first_not_of("0123456789") != std::string::npos) {
    return 0;
  }
  return static_cast<std::uint32_t>(std::stoul(stem));
}

std::string since_text(std::int64_t since_s) {
  char since[16];
  door::format_local(since, sizeof since, "%H:%M", since_s);
  return since;
}

}  // namespace

std::vector<OnlinePlayer> online_players(std::string_view players) {
  std::vector<OnlinePlayer> online;
  for (const door::PlayerOnline& holder : door::players_online()) {
    if (holder.is_this_process) {
      continue;
    }
    online.push_back({holder.name, record_of(players, holder), holder.node, holder.since_s,
                      holder.kind == door::HoldKind::Playing});
  }
  return online;
}

std::string online_reason(const OnlinePlayer& player) {
  if (!player.is_playing) {
    return player.name + "'s files are being changed by an editor or another repair";
  }
  return player.name + " is playing (node " + std::to_string(player.node) + ", since " +
         since_text(player.since_s) + ")";
}

CheckItem left_player_files(const OnlinePlayer& player, const std::string& day_path) {
  return {day_path,
          {Verdict::Left, online_reason(player) + "; " + player.name +
                              "'s day, tickets and progress are judged when " + player.name +
                              " has left"},
          Mend::None,
          {},
          FileKind::Day};
}

bool anyone_playing() {
  for (const door::PlayerOnline& holder : door::players_online()) {
    if (holder.kind == door::HoldKind::Playing && !holder.is_this_process) {
      return true;
    }
  }
  return false;
}

MendGuard guard_mend(const CheckItem& item) {
  MendGuard guard;
  const std::uint32_t record = record_of_path(item.file);
  if (record == 0) {
    return guard;  // not one player's file
  }
  std::string players;
  read_whole_file("player.dat", players, kMostPlayerFileBytes);
  const std::string name = stored_name(players, record);
  if (name.empty()) {
    return guard;  // no player's: the game never reads it
  }
  door::HoldResult result = door::HoldResult::Failed;
  guard.hold = door::PlayerHold::take(name, door::HoldKind::Maintenance, kMendHoldWaitMs, &result);
  if (result == door::HoldResult::Busy) {
    for (const OnlinePlayer& player : online_players(players)) {
      if (player.name == name) {
        guard.left = online_reason(player) + "; run check again when " + name + " has left";
        return guard;
      }
    }
    guard.left = name + " is playing; run check again when " + name + " has left";
    return guard;
  }
  if (result == door::HoldResult::Failed) {
    guard.left = "the hold on " + name + " in " + door::kHoldDirectory + " cannot be made";
    return guard;
  }
  // Held now; a sort of player.dat that ran before may have given the record to someone else.
  read_whole_file("player.dat", players, kMostPlayerFileBytes);
  if (stored_name(players, record) != name) {
    guard.hold.release();
    guard.left = "player.dat was sorted meanwhile; run check again";
    return guard;
  }
  recover_player_journal(record);  // a change of his files broken off is made whole first
  return guard;
}

std::string set_aside_files_of_lost_record(std::uint32_t record, const std::string& backup_dir) {
  for (const door::PlayerOnline& holder : door::players_online()) {
    if (holder.record == record && !holder.is_this_process) {
      return "; " + door::holder_text(holder) + ", so temp/" + std::to_string(record) +
             ".* are left for when that player has left";
    }
  }
  std::string moved;
  for (const char* extension : {".dat", ".bet", ".dbl", ".pay", ".run", ".jnl"}) {
    const std::string name = "temp/" + std::to_string(record) + extension;
    std::error_code error;
    if (!fs::exists(name, error)) {
      continue;
    }
    std::string target = backup_dir;
    target.append("/").append(name).append(".bad");
    door::make_directory((backup_dir + "/temp").c_str());
    if (door::rename_file(name.c_str(), target.c_str()) == door::FileFault::None) {
      moved += (moved.empty() ? "" : ", ") + name;
    }
  }
  // A new player gets the record's number next; its old files are no longer anyone's.
  return moved.empty() ? "" : "; the files of that record set aside with it (" + moved + ")";
}

std::optional<CheckItem> left_for_journal(std::uint32_t record, const std::string& day_path) {
  if (peek_player_journal(record) != JournalState::Complete) {
    return std::nullopt;
  }
  return CheckItem{day_path,
                   {Verdict::Left, "a change of these files (" + player_journal_path(record) +
                                       ") was broken off; the next login or check --repair "
                                       "completes it, and they are judged then"},
                   Mend::None,
                   {},
                   FileKind::Day};
}

}  // namespace app
