// Bytes sent to the caller by the race animation: for seeded races of twelve horses over every
// distance, the bytes of each race step (median and maximum over all steps) and of each whole race
// (track, names and every step). A step's bytes are flushed at the end of the step, so each figure
// is exactly that step's. Budget: a median of at most 300 bytes a step, so that a race plays at
// full speed on a 9,600 bps line (one step lasts about 336 ms with 12 horses). Usage:
// bench_race_wire [races per distance]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/r250.h"
#include "door.h"
#include "race/race.h"
#include "screen/race_screen.h"
#include "session/play_loop.h"
#include "store/records.h"
#include "store/state.h"
#include "support/harness.h"

using namespace game;

namespace {

// The race the tests drive, standing for the one the play loop owns for a session.
Race the_race;

constexpr std::uint8_t kHorses = 12;

void write_stable() {
  std::FILE* file = std::fopen("horse.dat", "wb");
  for (int n = 0; n < 36; ++n) {
    HorseData horse{};
    std::snprintf(horse.Name, sizeof horse.Name, "Wire Runner %02d", n);
    horse.Factor_Speed = horse.Factor_Constitution = horse.Factor_Endurance = (n * 37) % 101;
    horse.Factor_Raining = horse.Factor_Mud = horse.Factor_Normal = horse.Factor_Dry =
        (n * 53) % 101;
    std::fwrite(&horse, sizeof horse, 1, file);
  }
  std::fclose(file);
}

void set_up_race(std::uint8_t length) {
  DayDat = {};
  Lineup& lineup = DayDat.TodaysLineup[0];
  lineup.RaceLength = length;
  lineup.TrackCondition = 2;
  for (int slot = 0; slot < 12; ++slot) {
    lineup.slot[slot] = slot;
    lineup.jockey[slot] = static_cast<std::uint8_t>(slot);
  }
  HorsesThisRace = kHorses;
  SetHorsesInGate();
}

struct Figures {
  std::vector<std::size_t> steps;  // bytes of every step of every race
  std::vector<std::size_t> races;  // bytes of every whole race
};

// The race as RaceLoop runs it, with the wire read after each step.
void run_race(test::Harness& h, Figures& figures) {
  const std::size_t race_start = h.wire().size();
  od_set_attrib(15);
  od_disp_emu("\f", TRUE);
  DrawTheTrack();
  the_race.reset_race_state(kHorses);
  for (std::uint8_t slot = 0; slot < kHorses; ++slot) {
    ListHorse(slot);
    the_race.DisplayHorse(slot);
  }
  the_race.InitFinishLine(kHorses);
  the_race.InitRaceFactors();
  od_sleep(0);
  while (DayDat.FinishCounter < kHorses) {
    const std::size_t before = h.wire().size();
    the_race.DoesHorseMove(kHorses);
    od_sleep(0);  // flushes the step's last turn
    figures.steps.push_back(h.wire().size() - before);
  }
  figures.races.push_back(h.wire().size() - race_start);
}

std::size_t median(std::vector<std::size_t> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int races_per_distance = argc > 1 ? std::max(1, std::atoi(argv[1])) : 4;
  Figures figures;
  {
    test::Harness h("Wire Bench");
    write_stable();
    h.run([&] {
      for (std::uint8_t length = 0; length < 8; ++length) {
        for (int n = 0; n < races_per_distance; ++n) {
          r250_init(1000 * length + n);
          set_up_race(length);
          run_race(h, figures);
        }
      }
    });
  }
  const std::size_t step_max = *std::max_element(figures.steps.begin(), figures.steps.end());
  std::size_t total = 0;
  for (std::size_t bytes : figures.races) {
    total += bytes;
  }
  std::printf("race wire, %d horses, %zu races, %zu steps\n", kHorses, figures.races.size(),
              figures.steps.size());
  std::printf("  bytes per step: median %zu, max %zu (budget: median <= 300)\n",
              median(figures.steps), step_max);
  std::printf("  bytes per whole race: median %zu, max %zu, mean %zu\n", median(figures.races),
              *std::max_element(figures.races.begin(), figures.races.end()),
              total / figures.races.size());
  return 0;
}
