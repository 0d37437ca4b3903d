// A board's entries for one league week: each player's net worth at the end of the week, read from
// the closing figures the door recorded at its weekly reset and from player.dat (through the game's
// record type and shared-file layer, so the door's locking applies). Memory stays bounded at any
// size of player.dat: only the best kMaxEntries candidates are held, in fixed-size entries; a
// second pass then tells whether each is its name's live entry, and a dead copy (a name stored
// twice) found there is left out in a new first pass.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "league_week.h"
#include "packet.h"

namespace league {

// One player's entry, held without an allocation of its own.
struct CompactScore {
  std::int64_t cents = 0;
  std::uint32_t order = 0;  // where it came in the closing figures, then player.dat
  std::uint8_t size = 0;
  char name[kMaxNameBytes] = {};
  std::string_view name_view() const { return {name, size}; }
};

struct BoardScores {
  bool is_read = false;               // false: player.dat could not be opened (error says why)
  std::vector<CompactScore> entries;  // the best kMaxEntries, in standings order
  std::uint64_t players = 0;          // players of the week in all, before the cut
  int left_out = 0;  // records that played that week but whose name or money is unusable
  std::string error;
};

// The week's entries: a player whose week ended (he has played since) has the closing figure the
// door recorded; one who has not played since has his player.dat record, when its LastTimePlayed
// falls in the week by this board's local time. Deleted players, empty or unterminated names and
// money that is not a number are left out; a name stored twice counts once (its first record, the
// one login finds). Net worth is game::net_worth rounded to the cent. A missing player.dat
// is a board without players. Must run in a door session (door::run_without_caller).
BoardScores read_board_scores(const std::filesystem::path& door_dir, const LeagueWeek& week);

// The weeks a board sends: this week's entries and, until grace_s after this week began, last
// week's final ones; read in a session with no caller, which also drops the closing figures of
// weeks before last week.
struct OpenWeeks {
  LeagueWeek week;
  LeagueWeek last;
  bool has_last = false;
  BoardScores current;
  BoardScores final_scores;  // last week's, when has_last
};
OpenWeeks read_open_weeks(const std::filesystem::path& door_dir, std::int64_t now_s,
                          std::int64_t grace_s);

}  // namespace league
