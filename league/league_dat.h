// league.dat: the week's standings installed for the door, as text so that a sysop can read it and
// a script can use it. One "Keyword<TAB>fields" line each, in a fixed order, closed by an End line
// that counts the lines before it, so that a cut-off or edited file is seen as damaged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ftn_address.h"
#include "league_week.h"

namespace league {

inline constexpr int kTopCount = 10;  // players listed at the head of the standings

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

struct Standings {
  std::string league;
  LeagueWeek week;
  std::uint64_t sequence = 0;  // of the hub's standings packet
  std::int64_t updated_s = 0;  // when the hub built it
  FtnAddress board;            // the board these standings were made for
  std::string bbs_name;
  std::uint32_t boards = 0;   // boards with at least one player this week
  std::uint32_t players = 0;  // players ranked in the whole league
  std::vector<RankedPlayer> top;
  std::vector<OwnRank> own;  // best first
};

std::string format_league_dat(const Standings& standings);  // names pass through printable()
// The standings, or nullopt with *error saying which line is wrong.
std::optional<Standings> parse_league_dat(std::string_view text, std::string* error);
// The rank of the player with exactly this name among the board's own, if listed.
const OwnRank* find_own(const Standings& standings, std::string_view name);

}  // namespace league
