// league.dat (or league-NAME.dat): the league's standings installed for the door, as text so that a
// sysop can read it and a script can use it. It holds this board's standings week by week: the
// current week, the week ahead when a board in an earlier time zone has started it, last week's
// final standings and, for at least 52 weeks before that, each finished week's final top ten;
// then the league's members as the hub last sent them. One "Keyword<TAB>fields" line each, closed
// by an End line that counts the blocks, so that a cut-off or edited file is seen as damaged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ftn_address.h"
#include "league_week.h"

namespace league {

inline constexpr int kTopCount = 10;               // players listed at the head of the standings
inline constexpr int kHistoryWeeks = 52;           // finished weeks kept before last week
inline constexpr std::size_t kMaxMembers = 65535;  // boards a member list may name

// One of the league's leading players.
struct RankedPlayer {
  std::uint32_t rank = 0;  // 1 = first
  std::int64_t cents = 0;  // net worth
  FtnAddress board;
  std::string bbs_name;
  std::string name;
};

// One of this board's own players.
struct OwnRank {
  std::uint32_t rank = 0;
  std::int64_t cents = 0;
  std::string name;
};

// A board of the league, as the hub's member list names it.
struct MemberBoard {
  FtnAddress address;
  std::string bbs_name;
};

// One week's standings for one board, as a standings packet carries them.
struct Standings {
  std::string league;
  LeagueWeek week;
  std::uint64_t sequence = 0;  // of the hub's standings packet
  std::int64_t updated_s = 0;  // when the hub built it
  FtnAddress board;            // the board these standings were made for
  std::string bbs_name;
  std::uint32_t boards = 0;   // boards with at least one player that week
  std::uint32_t players = 0;  // players ranked in the whole league
  std::vector<RankedPlayer> top;
  std::vector<OwnRank> own;          // best first
  std::vector<MemberBoard> members;  // the league's boards when the hub sent these
};

// The whole of league.dat.
struct LeagueFile {
  std::string league;
  FtnAddress board;
  std::string bbs_name;
  std::vector<Standings> weeks;  // newest first; a finished week older than last week keeps no Own
  std::vector<MemberBoard> members;

  const Standings* week(const LeagueWeek& wanted) const;  // nullptr when not held
};

std::string format_league_dat(const LeagueFile& file);  // names pass through printable()
// The file, or nullopt with *error saying which line is wrong.
std::optional<LeagueFile> parse_league_dat(std::string_view text, std::string* error);
// Puts one week's standings into file (replacing what it held of that week) and drops what has
// aged: own ranks of weeks before last week, and weeks older than the history keeps. now is the
// board's current week.
void install_week(LeagueFile& file, Standings standings, const LeagueWeek& now);
// The rank of the player with exactly this name among the board's own, if listed.
const OwnRank* find_own(const Standings& standings, std::string_view name);

}  // namespace league
