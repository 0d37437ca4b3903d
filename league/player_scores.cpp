// Reading player.dat for the league. The shared-file layer services a door session while it waits
// for another node's lock; tt_league has no caller, so it runs the read in a session whose line
// goes nowhere, as the bulletin tool does.
#include "player_scores.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "clock.h"
#include "common/file_time.h"
#include "door.h"
#include "session.h"
#include "store/record_files.h"
#include "store/records.h"
#include "store/shared_file.h"
#include "transport.h"

namespace league {

namespace {

// The entry of one record, or false when the record cannot take part.
bool entry_of(const game::PlayerData& record, ScoreEntry* entry) {
  const std::size_t length = strnlen(record.Name, sizeof record.Name);
  if (length == 0 || length == sizeof record.Name || game::is_deleted_name(record.Name)) {
    return false;
  }
  const double worth = (record.CashOnHand - record.TotalDebt) * 100.0;
  if (!std::isfinite(worth) || std::fabs(worth) > static_cast<double>(kMaxCents)) {
    return false;
  }
  entry->cents = std::llround(worth);
  entry->name.assign(record.Name, length);
  return true;
}

void read_records(std::FILE* stream, const LeagueWeek& week, BoardScores& out) {
  std::unordered_set<std::string> seen;
  game::PlayerData record{};
  // Record 0 is the file's header.
  if (std::fread(&record, sizeof record, 1, stream) != 1) {
    return;
  }
  while (std::fread(&record, sizeof record, 1, stream) == 1) {
    if (game::is_deleted_name(record.Name)) {
      continue;
    }
    // Only a name's first record is ever logged in to; a later copy is dead.
    const std::string name(record.Name, strnlen(record.Name, sizeof record.Name));
    if (!seen.insert(name).second) {
      continue;
    }
    const std::int64_t played_s = game::calendar_from_file(record.LastTimePlayed);
    if (league_week_of(played_s) != week) {
      continue;
    }
    ScoreEntry entry;
    if (entry_of(record, &entry)) {
      out.entries.push_back(std::move(entry));
    } else {
      ++out.left_out;
    }
  }
}

}  // namespace

namespace {

// The read itself, inside a door session: one hold of player.dat for the whole pass.
void read_held(const std::filesystem::path& path, const LeagueWeek& week, BoardScores& out) {
  int handle = -1;
  std::FILE* stream = game::ExclusiveFileOpen(path.c_str(), "rb", &handle);
  if (stream == nullptr) {
    out.error = "cannot open " + path.string() + " (held by another node for 20 seconds?)";
    return;
  }
  read_records(stream, week, out);
  const bool failed = std::ferror(stream) != 0;
  game::ExclusiveFileClose(stream, handle);
  if (failed) {
    out.error = "cannot read " + path.string();
    out.entries.clear();
    return;
  }
  std::sort(out.entries.begin(), out.entries.end(), [](const ScoreEntry& a, const ScoreEntry& b) {
    return compare_scores(a.cents, a.name, b.cents, b.name) < 0;
  });
  out.is_read = true;
}

}  // namespace

BoardScores read_board_scores(const std::filesystem::path& door_dir, const LeagueWeek& week) {
  BoardScores out;
  const std::filesystem::path path = door_dir / "player.dat";
  std::error_code error;
  if (!std::filesystem::exists(path, error)) {
    out.is_read = !error;
    out.error = error ? "cannot look for " + path.string() : "";
    return out;
  }
  if (door::current_session() != nullptr) {
    read_held(path, week, out);
    return out;
  }
  // tt_league has no caller: a silent session, ended by run_session as any door program's is.
  od_control.od_logfile_disable = true;
  od_control.od_inactivity = 0;
  door::Session session(door::make_no_caller_line(), door::active_clock());
  door::set_current_session(&session);
  door::run_session([&] { read_held(path, week, out); });
  door::set_current_session(nullptr);
  return out;
}

}  // namespace league
