// The record layer of the shared record files, the ones every player's game reads and writes:
// horse.dat (190-byte HorseData from record 0) and player.dat (57-byte PlayerData from record 1,
// record 0 the header), counted, read and written one record at a time, sorted on disk and
// searched by name prefix; topthree.dat (41-byte lines) and highscor.dat (48-byte records). Every
// operation is typed and one whole exclusive hold of its file (open, transfer, close). A player's
// own working files are working_files.h's. Failures end the session through FileError with the
// failed step's code (6 seek, 4 read, 3 write, 5 open) and the operation's name. Stored calendar
// times cross into the program through the pair in file_time.h, which comes with this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "common/file_time.h"
#include "store/records.h"

namespace game {

class HeldFile;
class StagedFiles;

// --- horse.dat and player.dat, one record at a time.
std::int32_t HowManyHorses();  // records in horse.dat; 0 when it won't open
void GetHorseRecord(HorseData* record, std::int32_t* index);  // reads record *index ("rb": 5, 6, 4)
void PutHorseRecord(HorseData* record, std::int32_t* index);  // writes it in place ("rb+": 5, 6, 3)
std::int32_t HowManyPlayers();  // records in player.dat, header included
int LoadPlayerRecord(PlayerData* record, std::uint32_t* index);  // as GetHorseRecord; 0
int SavePlayerRecord(PlayerData* record, std::uint32_t* index);  // as PutHorseRecord; 0

void SortHorseData();  // by name ignoring case, records 0..n-1

// First record from the first data record whose name begins with search (case ignored). Returns 1
// with *index on it, or 0 with *index == max_index.
int FindRecord(const char* search, HorseData* record, std::int32_t* index, std::int32_t max_index);
int FindPlayerRecord(const char* search, PlayerData* record, std::uint32_t* index,
                     std::int32_t max_index);

inline constexpr char kDeletedName[] = "*DELETED*";
bool is_deleted_name(const char* name);  // "*DELETED*" in any letter case

// --- horse.dat, whole operations of the race and the horse editor.
// Reads horse index, lets change alter it and writes it back within one hold, so that no other
// node writes the record in between; change returns false to leave it unwritten. Returns whether
// it was written.
bool update_horse(std::int32_t index, const std::function<bool(HorseData&)>& change,
                  const char* operation);
// The same for every record below count, in one hold.
void update_every_horse(std::int32_t count, const std::function<void(HorseData&)>& change,
                        const char* operation);
// Appends record at the end of horse.dat (created when missing); FileError 2 when the file cannot
// be opened, 3 when the record is not written. Returns whether it was written.
bool append_horse(const HorseData& record, const char* operation);
// Whether one of records 0 .. max_index - 1 is named name, case ignored. A missing horse.dat is
// created empty (never emptying one made meanwhile by someone else).
bool stored_horse_named(const char* name, std::int32_t max_index, const char* operation);
// Deleted records among the first max_index, counted from record 0 until enough are found.
int count_deleted_horses(std::int32_t max_index, int enough, const char* operation);
// What follows horse.dat's record numbers (the players' day cards), in two steps around the
// rename that puts a reordered horse.dat in the old one's place.
class HorseRenumbering {
 public:
  virtual ~HorseRenumbering() = default;
  // While horse.dat is held and the new file lies complete and synced beside it as horse.new:
  // moved[old] is the new number of each old record (-1 for one left out), count the number of
  // new records. Stages every change in staged; false after a failure, which staged names.
  virtual bool prepare(const std::vector<std::int32_t>& moved, std::int32_t count,
                       StagedFiles& staged) = 0;
  // Once the new file has taken horse.dat's place, still held: puts what was staged in place.
  virtual void complete(StagedFiles& staged) = 0;
};
// Rewrites horse.dat in name order (case ignored, equal names in file order), without its deleted
// records when drop_deleted: every record, also any past max_index that another editor added
// meanwhile, goes in its place to horse.new, which replaces horse.dat in one rename only once
// complete. With renumbering, what follows the numbers is staged before that rename and put in
// place after it, before any other node can open the new file; a process killed in between leaves
// the old horse.dat with the old cards, or the new one with cards that the next holder of horse.dat
// puts in place (finish_horse_renumbering). may_reorder, when given, is asked first while
// horse.dat is held; false leaves the file as it is and returns kReorderLeft. A failure removes
// horse.new and everything staged and leaves horse.dat as it was. buffer is the scratch record.
// Returns the number of records, or -1 after a failure.
inline constexpr std::int32_t kReorderLeft = -2;
std::int32_t reorder_horse_file(bool drop_deleted, std::int32_t max_index, HorseData* buffer,
                                HorseRenumbering* renumbering, const char* operation,
                                const std::function<bool()>& may_reorder = {});
// Completes, while horse.dat is held, the cards' renumbering of a reorder that a killed process
// left: put in place when the new horse.dat had taken the old one's place, dropped when not.
// HowManyHorses calls it; so does whatever moves the day cards while holding horse.dat.
void finish_horse_renumbering();
bool horse_renumbering_is_pending();  // cards staged are there (for the data check, which only
                                      // reads)

// --- player.dat, the login and the player editor.
// Creates player.dat holding only its header record when it cannot be opened for reading; a
// player.dat that another node creates meanwhile is kept as it is.
void ensure_player_file();
// The login's search and addition in one hold of player.dat: the number of the first player record
// (from record 1) whose name is exactly newcomer's, letter case counting and the stored name
// terminated, with *found set; else newcomer is appended and the number at which it landed is
// returned, so that nodes adding players at once get different numbers and a node adding the same
// name a moment later finds this one. A trailing partial record is written over, and a file that
// lost its header gets it back first.
// first, when given, runs once player.dat is held, before the search; true when it replaced the
// file, which is then opened again.
using HeldPlayersFn = std::function<bool(HeldFile& players)>;
std::uint32_t find_or_add_player(const PlayerData& newcomer, bool* found,
                                 const HeldPlayersFn& first = {});
// Whether one of records 1 .. max_index - 1 is named name, case ignored.
bool stored_player_named(const char* name, std::int32_t max_index, const char* operation);
// The editor's write of a record it showed: replacement goes over record index in one hold of
// player.dat only while the record still is expected, as LoadPlayerRecord read it. False, writing
// nothing, when it changed meanwhile (the player played, or player.dat was sorted).
bool replace_player_if_unchanged(std::uint32_t index, const PlayerData& expected,
                                 PlayerData replacement);

// --- player.dat, the pieces the sort with the players' days builds on (player_renumbering.h).
// order[k] is the record that the sort brings to position k (order[0] = 0, the header), for the
// count records of the held player.dat; equal names end as the record-by-record sort leaves them.
// Only the names are kept in memory. Empty after a failed read, which is reported (FileError 4).
std::vector<std::uint32_t> player_sort_order(HeldFile& players, long count);
// Sorts the held player.dat where it lies (no copy), for a disk without room for a sorted copy; a
// failure is reported.
void sort_players_in_place(HeldFile& players, long count);

// --- topthree.dat.
// Writes line over the first free record (Used 0), or at the end, creating the file when missing;
// returns its record number.
std::uint32_t store_top_three_line(const TopThreeData& line);
// Record line of topthree.dat into *out; false after a failure (reported under operation).
bool read_top_three_line(std::uint32_t line, TopThreeData* out, const char* operation);
// One reference fewer on line: read, lower Used (never below 0), write back, in one hold. A missing
// file or a line past its end has nothing to release. When topthree.dat exists but cannot be
// opened or read, must_reach says whether that is reported or the line is left alone; a failed
// write is always reported.
void release_top_three_line(std::uint32_t line, const char* operation, bool must_reach);
void remove_top_three_file();  // when every history is emptied; a missing file is no error

// --- highscor.dat, at most kMostHighScores records.
inline constexpr int kMostHighScores = 10;
// One locked update: the records are read into list (room for kMostHighScores + 1), change
// rebuilds it from their count and returns the count to keep, and the file (created when missing)
// is replaced whole by them. Returns false, changing nothing, when the file could not be held:
// another node kept it past the wait (nothing is reported), or it cannot be opened for writing
// (FileError 5).
bool update_high_score_file(const std::function<int(hscore* list, int count)>& change);
// Reads the records into list (room for kMostHighScores) and returns their count; names are cut to
// stay terminated.
int read_high_score_file(hscore* list, const char* operation);

}  // namespace game
