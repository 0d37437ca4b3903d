// Mending a player's day file so that it can be played. A card that names a horse horse.dat does
// not hold (or a horse twice, or a field that cannot race) is redrawn; a day file cut short keeps
// what it holds and never reopens a day whose races were run; and when a race that tickets were
// bought on is redrawn, those tickets are voided and their stakes go back to the player. The game
// runs it on every load, the horse editor after it renumbers horse.dat, and `tt_dos check --repair`
// on every day file; each mend is written to the door's log.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "store/records.h"

namespace game {

// A day file and the files that belong with it.
struct DayFiles {
  std::string day;            // temp/<record>.dat
  std::string tickets;        // .bet: the tickets of the race open for betting
  std::string daily_doubles;  // .dbl: daily doubles carried from the first race to the second
  std::string payoff;         // .pay: how far the payoff got
  std::string progress;       // .run: how far the race got
};
DayFiles day_files_for(const std::string& day_path);  // the companions of a ".dat" path
// The record numbers that have a day file <dir>/<number>.dat, lowest first.
std::vector<std::uint32_t> day_file_records(const std::string& dir);

// What load_and_mend_day found and did.
struct DayMend {
  bool is_missing = false;    // no day file (or none that could be opened)
  bool needs_horses = false;  // a race must be redrawn, but horse.dat is too small for a card
  std::string what;           // what was mended, for the log; "" when the day was sound
};

// A horse count that says the card cannot be judged now: load_and_mend_day leaves it as it is.
inline constexpr std::int32_t kHorseCountUnknown = -1;

// Whether load_and_mend_day would leave a whole day as it is: its table indexes are in range and
// horse.dat, holding horse_count horses, can run its card.
bool is_day_sound(const DayData& day, std::int32_t horse_count);

// Reads the day file into day; adjust, when given, changes it first (the editor's renumbering);
// then mends what needs it and saves the file when anything changed. Voided stakes go to *player,
// saved as record, or with player null to that record of player.dat. Nothing is saved when
// needs_horses is set.
DayMend load_and_mend_day(const DayFiles& files, std::int32_t horse_count, std::uint32_t record,
                          PlayerData* player, DayData& day,
                          const std::function<void(DayData&)>& adjust = {});

}  // namespace game
