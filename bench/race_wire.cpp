// Bytes sent to the caller by the race animation: for seeded races of twelve horses over every
// distance, the bytes of each race step (median and maximum over all steps) and of each whole race
// (track, names and every step). A step's bytes are flushed at the end of the step, so each figure
// is exactly that step's. Each step is also measured against its floor (wire_floor.h): the fewest
// bytes that bring the terminal from each flush's screen to the next. Budget: a median of at most
// 300 bytes a step, so that a race plays at full speed on a 9,600 bps line (one step lasts about
// 336 ms with 12 horses). Usage: bench_race_wire [races per distance]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/r250.h"
#include "door.h"
#include "door/session.h"
#include "race/race.h"
#include "screen/race_screen.h"
#include "session/play_loop.h"
#include "store/records.h"
#include "store/state.h"
#include "support/harness.h"
#include "wire_floor.h"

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
  std::vector<std::size_t> steps;          // bytes of every step of every race
  std::vector<std::size_t> floors;         // the floor of every step
  std::vector<std::size_t> return_floors;  // the same, each flush returning to the cursor
  std::vector<std::size_t> races;          // bytes of every whole race
};

// Follows every flush of the session (the harness watches the poll after it, when the screen is as
// flushed) and adds up
// two floors of each one from the screen shown before it: with the move back to the program's
// cursor that every flush ends with, and without it.
class FloorMeter {
 public:
  struct Totals {
    std::size_t with_return = 0;
    std::size_t without_return = 0;
  };
  void install(test::Harness& h, door::Session& session) {
    session_ = &session;
    h.watch([this] { observe(); });
    const door::Screen& screen = session.screen();
    copy(screen, shown_);
    version_ = screen.version();
    with_return_ = without_return_ = {screen.cursor_row(), screen.cursor_col(), screen.attr()};
  }
  Totals take_totals() { return std::exchange(totals_, Totals{}); }

 private:
  void observe() {
    const door::Screen& screen = session_->screen();
    const int row = screen.cursor_row(), col = screen.cursor_col();
    const bool has_changed = screen.version() != version_;
    if (!has_changed && row == with_return_.row && col == with_return_.col) {
      return;
    }
    wire_floor::Grid want;
    copy(screen, want);
    totals_.with_return += wire_floor::flush_floor(shown_, want, row, col, true, with_return_);
    if (has_changed) {
      totals_.without_return +=
          wire_floor::flush_floor(shown_, want, row, col, false, without_return_);
    }
    shown_ = want;
    version_ = screen.version();
  }
  static void copy(const door::Screen& screen, wire_floor::Grid& grid) {
    for (int row = 0; row < door::kScreenRows; ++row) {
      for (int col = 0; col < door::kScreenCols; ++col) {
        grid[static_cast<std::size_t>(row * door::kScreenCols + col)] = screen.at(row, col);
      }
    }
  }

  door::Session* session_ = nullptr;
  wire_floor::Grid shown_{};
  wire_floor::Terminal with_return_, without_return_;
  std::uint64_t version_ = 0;
  Totals totals_;
};

// The race as RaceLoop runs it, with the wire read after each step.
void run_race(test::Harness& h, FloorMeter& floor, Figures& figures) {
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
  floor.take_totals();
  while (DayDat.FinishCounter < kHorses) {
    const std::size_t before = h.wire().size();
    the_race.DoesHorseMove(kHorses);
    od_sleep(0);  // flushes the step's last turn
    figures.steps.push_back(h.wire().size() - before);
    const FloorMeter::Totals floors = floor.take_totals();
    figures.floors.push_back(floors.without_return);
    figures.return_floors.push_back(floors.with_return);
  }
  figures.races.push_back(h.wire().size() - race_start);
}

std::size_t median(std::vector<std::size_t> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

std::size_t sum(const std::vector<std::size_t>& values) {
  std::size_t total = 0;
  for (const std::size_t value : values) {
    total += value;
  }
  return total;
}

// A floor's median and maximum, and the renderer's bytes as a multiple of it (medians; totals).
void report_floor(const char* what, const std::vector<std::size_t>& steps,
                  const std::vector<std::size_t>& floors) {
  const auto ratio = [](std::size_t a, std::size_t b) {
    return static_cast<double>(a) / static_cast<double>(std::max<std::size_t>(1, b));
  };
  std::printf(
      "  %s: median %zu, max %zu; bytes per step are %.3f times it (medians), %.3f (all "
      "steps)\n",
      what, median(floors), *std::max_element(floors.begin(), floors.end()),
      ratio(median(steps), median(floors)), ratio(sum(steps), sum(floors)));
}

}  // namespace

int main(int argc, char** argv) {
  const int races_per_distance = argc > 1 ? std::max(1, std::atoi(argv[1])) : 4;
  Figures figures;
  {
    test::Harness h("Wire Bench");
    write_stable();
    FloorMeter floor;
    h.run([&] {
      od_sleep(0);
      floor.install(h, *door::current_session());
      for (std::uint8_t length = 0; length < 8; ++length) {
        for (int n = 0; n < races_per_distance; ++n) {
          r250_init(1000 * length + n);
          set_up_race(length);
          run_race(h, floor, figures);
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
  report_floor("floor per step", figures.steps, figures.floors);
  report_floor("floor with each flush ending at the cursor", figures.steps, figures.return_floors);
  std::printf("  bytes per whole race: median %zu, max %zu, mean %zu\n", median(figures.races),
              *std::max_element(figures.races.begin(), figures.races.end()),
              total / figures.races.size());
  return 0;
}
