// Drawing one race of a card: 6 to 12 horses, none taken already today, each with a jockey who
// rides once in the race. A new day's card draws all three races; mending a damaged card draws
// only the races that need it.
#include "store/card_draw.h"

#include "common/r250.h"

namespace game {

namespace {

constexpr int kJockeyCount = 20;

}  // namespace

void draw_race(Lineup& race, std::vector<bool>& horse_taken, std::uint16_t horse_count) {
  bool jockey_taken[kJockeyCount] = {};
  const unsigned horses = r250n(7) + 6;
  for (unsigned slot = 0; slot < horses; ++slot) {
    unsigned horse = r250n(horse_count);
    while (horse_taken[horse]) {
      horse = horse + 1 == horse_count ? 0 : horse + 1;
    }
    horse_taken[horse] = true;
    race.slot[slot] = static_cast<std::int32_t>(horse);
    unsigned jockey = r250n(kJockeyCount);
    while (jockey_taken[jockey]) {
      jockey = jockey + 1 == kJockeyCount ? 0 : jockey + 1;
    }
    jockey_taken[jockey] = true;
    race.jockey[slot] = static_cast<std::uint8_t>(jockey);
  }
  if (horses < 12) {
    race.slot[horses] = -1;
  }
}

}  // namespace game
