// How far the current race has got, kept in a small file beside the day file
// (temp/<record_number>.run), so that a session broken off during a race or its payoff, which comes
// back at post time, neither restarts the race with a new start time nor records it twice in the
// horses' histories. The file names the race it belongs to (race index, lineup, start time), so a
// file left from an earlier race or day is simply not the current race's.
#pragma once

#include <cstdint>

namespace game {

enum class RaceStage : std::uint8_t {
  None = 0,       // not started: the race runs from the gate with a new start time
  Running = 1,    // started: RaceTime is set; the race continues from DayDat's cells
  Recording = 2,  // its top-three line is written (top_three); histories are being added
  Recorded = 3,   // every runner's history holds the race
};

struct RaceProgress {
  RaceStage stage = RaceStage::None;
  std::uint32_t top_three =
      0;  // record number of the race's line in topthree.dat, from Recording on
};

RaceProgress
current_race_progress();  // the progress of the race in DayDat; None when there is none
// Records the stage reached by the race in DayDat (its index, lineup and RaceTime identify it).
// Does nothing when no day file path is set.
void save_race_progress(RaceStage stage, std::uint32_t top_three = 0);
void clear_race_progress();  // forgets any progress; for the set-up of the next race

}  // namespace game
