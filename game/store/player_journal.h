// A change of a player's files that lands whole or not at all. The change is staged in memory as
// after-images (the player's record, writes at known offsets, appends, whole-file replacements,
// removals, his high-score entry); commit writes them with a checksum to the player's journal
// temp/<record>.jnl and syncs it and its directory before the first file is touched, then makes
// every change, syncs the files and removes the journal. A journal found later was either written
// whole (the change is made again: every step can be repeated) or torn (nothing was changed yet:
// it is dropped). The login, the editors and `tt_dos check` replay a player's journal before they
// read his files; docs/money.md has the file format and the order of writes and syncs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "store/records.h"

namespace game {

// The record number of a change that spans several players' files (the player editor's sort): its
// journal is temp/players.jnl, which the login replays before it looks for the caller.
inline constexpr std::uint32_t kSeveralPlayers = 0;

// One change of the files of player record (or of kSeveralPlayers). Staging touches no file.
// Paths are the game's own (absolute under the door directory, or relative to it); the journal
// keeps them relative to the door directory. Each staged step carries the name of the operation a
// failure of it is reported under.
class PlayerChange {
 public:
  explicit PlayerChange(std::uint32_t record);  // a change of that record's files
  ~PlayerChange();
  PlayerChange(const PlayerChange&) = delete;
  PlayerChange& operator=(const PlayerChange&) = delete;

  // The player's record in player.dat (57 bytes at record * 57); on replay it is written only while
  // that record still holds the same name. Nothing for kSeveralPlayers (record 0 is the header).
  void save_player(const PlayerData& player, const char* operation = "SavePlayerRecord");
  // size bytes at offset of the file at path, created when missing; the file grows when they reach
  // past its end and keeps any bytes after them.
  void write(const char* path, long offset, const void* data, std::size_t size,
             const char* operation);
  // One record of size bytes after the last whole record of the file at path (created when
  // missing; a partial record at its end is written over), which then ends there. The offset is
  // taken when the change is committed.
  void append(const char* path, const void* record, std::size_t size, const char* operation);
  // The whole contents of the file at path, created when missing.
  void replace(const char* path, const void* data, std::size_t size, const char* operation);
  void remove(const char* path);  // the file and any scratch file beside it; none is no error
  // The player's entry merged into highscor.dat as UpdateHighScores merges it. Replayed only within
  // the week the entry was made in, so that a late replay never starts a week's list again.
  void merge_high_score(const hscore& entry);

  bool empty() const;  // nothing staged
  // Writes and syncs the journal, makes every staged change, syncs the files and removes the
  // journal; an empty change writes nothing. A failure ends the session through FileError: with
  // code 5 (no journal can be made) or 3 (it cannot be written whole) under `operation`, when
  // nothing is changed and no journal is left; else with the failed step's code under the step's
  // operation, when the journal stays and the next access completes the change. While a commit
  // runs, a nested commit (the session-end hook, run by a lost carrier inside it) does nothing: the
  // change then lands as a kill's would.
  void commit(const char* operation);

  struct Step;  // one staged step; defined with the journal's format

 private:
  std::uint32_t record_;
  std::vector<Step> steps_;
};

// What a journal holds, as recover_player_journal finds it.
enum class JournalState {
  None,      // there is no journal
  Complete,  // written whole: replaying it completes a change broken off
  Torn,      // cut short, damaged, or about another record or player: dropped unapplied
};

// Replays the journal of record (temp/<record>.jnl; temp/players.jnl for kSeveralPlayers) when it
// is complete, or drops it when torn, and logs which; returns what it found. Safe whenever that
// player is not playing (call it under his session hold): at login once his record number is
// known, and from the editors and check before they read, judge, renumber or change his files.
// A journal that cannot be read or replayed ends the session through FileError and is kept.
JournalState recover_player_journal(std::uint32_t record);
JournalState peek_player_journal(
    std::uint32_t record);  // what recovery would find; changes nothing
std::vector<std::uint32_t>
player_journal_records();  // records with a journal in temp/, lowest first
std::string player_journal_path(std::uint32_t record);  // temp/<record>.jnl, relative
bool commit_in_progress();  // a commit of this process is running (the session-end hook is inside
                            // it)

}  // namespace game
