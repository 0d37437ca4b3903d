// A board's entries for the league week, read from its player.dat through the game's own record
// type and shared-file layer, so the door's locking applies: the file is held for one pass, as a
// node's login holds it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "league_week.h"
#include "packet.h"

namespace league {

struct BoardScores {
  bool is_read = false;             // false: player.dat could not be opened (error says why)
  std::vector<ScoreEntry> entries;  // in standings order
  int left_out = 0;  // records that played this week but whose name or money is unusable
  std::string error;
};

// Players whose LastTimePlayed falls in week: deleted players, empty or unterminated names and
// money that is not a number are left out; a name stored twice counts once (its first record, the
// one login finds). Net worth is CashOnHand - TotalDebt rounded to the cent. A missing player.dat
// is a board without players.
BoardScores read_board_scores(const std::filesystem::path& door_dir, const LeagueWeek& week);

}  // namespace league
