// The simulated crowd whose bets fill the pools and move the odds while the post-time clock runs.
#pragma once

#include <cstdint>

#include "store/records.h"

namespace game {

void ClearBetMatrix();  // empties the pools for a new race (the daily double survives race 2's
                        // set-up)
// Fills SpectatorPerception[slot] with 10..100 for each horse of race (0..2): recent finishes plus
// a whim.
void GetSpectatorPerceptionFactor(std::uint8_t* SpectatorPerception, std::uint8_t race);
void GetDailyDoubleInfo();  // second race's horse count and perception
// Places the bets due; true when ShowUpdate is 1 and the pools changed, so the odds need redrawing.
bool UpdateSpectatorBets(char ShowUpdate);
void MakeASpectatorBet();  // one crowd bet of $10..$100 on a horse and kind the race offers

// A horse's perception 10..100 from its last four finishes and the given whim.
std::uint8_t perception_from(const HorseData& horse, int whim);
// Forgets the batch schedule, as at program start: the next update catches up with the saved count.
void restart_crowd_schedule();

}  // namespace game
