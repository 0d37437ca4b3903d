// The sort of player.dat with the players' days: a player's files in temp/ are named after his
// record number (<n>.dat, .bet, .dbl, .pay, .run), so the sort moves them to his new number in the
// same step; it runs only once no journal (<n>.jnl) is left to name the old numbers. Nothing is
// sorted while anyone plays (a session keeps its record number), and the whole step runs holding
// horse.dat and player.dat, so neither a login nor the horse editor's renumbering of cards can come
// in between. A plan (temp/renumber.plan) is written before the first file moves: a process killed
// at any point leaves it, and whoever next holds player.dat (a login, the editor, check --repair)
// completes the step before reading on.
#pragma once

#include <string>

namespace game {

class HeldFile;

// How a sort went.
struct PlayerSortResult {
  bool is_sorted = false;  // player.dat is in name order, every player's files with him
  std::string left;        // why it was not: "Amy is playing (node 2, since 14:03)", ...
};

// Sorts player.dat by exact character codes (record 0, the header, keeps its place), carrying each
// moved player's files in temp/ to his new number. Left undone, saying why, while someone plays or
// a change of a player's files waits to be completed; failures are reported through FileError.
PlayerSortResult sort_players_with_days();
void SortPlayerData();  // sort_players_with_days, its result dropped

// Why players' files may not be renumbered now, "" when they may: the players online (a session
// keeps its record number and its card in memory), or a change of a player's files still to be
// completed (its journal names files by their old numbers). Ask it while holding what a login
// needs next (horse.dat, player.dat), so that none can start meanwhile.
std::string reason_players_wait();
// Completes the journal of every player who is not online, each while his name is held, so that
// no journal is left to name files by the old numbers. False, with *left saying who, when some
// player's is left because he plays.
bool recover_offline_journals(std::string* left);

// Completes a renumbering that a killed process left, while players is held (player.dat as it was
// opened). True when it did so: player.dat was then replaced, and is to be opened again.
bool finish_player_renumbering(HeldFile& players);
void finish_player_renumbering();      // the same, holding player.dat itself
bool player_renumbering_is_pending();  // a plan is there (for the data check, which only reads)

}  // namespace game
