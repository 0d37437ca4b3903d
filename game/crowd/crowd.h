// The simulated crowd whose bets fill the pools and move the odds while the post-time clock runs.
#pragma once

#include <cstdint>

#include "store/records.h"

namespace game {

// The crowd's batch schedule for the race open for betting. It lives for the program run and is
// not saved: a restarted program starts from the values below and its first update catches up
// with the plan and count kept in the day file.
class Crowd {
 public:
  static constexpr std::int32_t kBettingOpens = 240;  // the post-time clock when betting opens

  // Places the bets that are due; true when ShowUpdate is 1 and the pools changed, so the odds
  // need redrawing.
  bool update(char ShowUpdate);
  void restart_schedule();  // back to the schedule of program start

 private:
  void plan_from_count();
  void place_batch();

  float bets_multiplier_ = 0.0F;                   // crowd bets per clock second for this race
  std::int32_t TimeOfNextUpdate_ = kBettingOpens;  // the clock below which the next batch goes
  char OldShowUpdate_ = 1;                         // ShowUpdate of the previous call
};

void ClearBetMatrix();  // empties the pools for a new race (the daily double survives race 2's
                        // set-up)
// Fills SpectatorPerception[slot] with 10..100 for each horse of race (0..2): recent finishes plus
// a whim.
void GetSpectatorPerceptionFactor(std::uint8_t* SpectatorPerception, std::uint8_t race);
void GetDailyDoubleInfo();                  // second race's horse count and perception
bool UpdateSpectatorBets(char ShowUpdate);  // the program's crowd: crowd.update(ShowUpdate)
void MakeASpectatorBet();  // one crowd bet of $10..$100 on a horse and pool the race offers

// A horse's perception 10..100 from its last four finishes and the given whim.
std::uint8_t perception_from(const HorseData& horse, int whim);
// Forgets the batch schedule, as at program start: the next update catches up with the saved count.
void restart_crowd_schedule();

}  // namespace game
