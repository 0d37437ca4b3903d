// Bet to next prompt: the real time from the caller's confirming Y at the betting window to the
// window's next "Base Amount of Bet:" prompt, which is the purchase's whole work (the ticket files,
// player.dat, the day file and the high-score list, each synced to the disk) plus its drawing. Runs
// in a door session of the test harness: real files in its scratch directory (on the disk the
// build is on), a virtual clock, so nothing but the purchase is timed. Each iteration buys one
// ticket into a freshly written day; the median and the 90th percentile of the iterations are
// given as counters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "betting/betting_menu.h"
#include "betting/tickets.h"
#include "common/r250.h"
#include "crowd/crowd.h"
#include "screen/race_screen.h"
#include "store/records.h"
#include "store/state.h"
#include "support/harness.h"
#include "unit/play_day_fixture.h"

using namespace game;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

struct Case {
  const char* name;
  std::uint8_t race;
  std::vector<const char*> keys;  // typed in turn at each prompt; "Y" confirms
  bool has_tickets;               // a ticket bought earlier is on file
};

const Case kCases[] = {
    {"win into a new ticket file", 0, {"5\r", "W", "3\r", "Y"}, false},
    {"win onto tickets bought", 0, {"5\r", "W", "3\r", "Y"}, true},
    {"daily double wheel", 0, {"3\r", "D", "W", "2\r", "ALL\r", "Y"}, true},
};

// A day of three races with the race open for betting, 200 s to post time, no crowd.
void prepare(test::Harness& h, const Case& c) {
  h.new_session();
  play_day::set_up_day({8, 10, 8});
  fs::remove_all("temp");
  fs::create_directories("temp");
  PDat.CashOnHand = 900.0;
  play_day::write_players();
  DayDat.RacesCompleted = c.race;
  DayDat.ToPostTime = 200;
  DayDat.SpectatorBetsToMake = 0;
  HorsesThisRace = 8;
  if (std::FILE* out = std::fopen("temp/1.dat", "wb")) {
    std::fwrite(&DayDat, sizeof DayDat, 1, out);
    std::fclose(out);
  }
  if (c.has_tickets) {
    Bet earlier{};
    earlier.BaseAmount = earlier.TotalCost = 20;
    if (std::FILE* out = std::fopen("temp/1.bet", "wb")) {
      std::fwrite(&earlier, sizeof earlier, 1, out);
      std::fclose(out);
    }
  }
  Ticket = Bet{};
  ClockSpeed = 1;
  r250_init(3);
  restart_post_time_clock();
  restart_crowd_schedule();
  const char* prompts[] = {"Base Amount of Bet:", "Type of Bet:", "Which horse", "with which"};
  for (std::size_t k = 0; k < c.keys.size(); ++k) {
    const bool is_confirmation = std::string(c.keys[k]) == "Y";
    // Each key once the one before it has been read; the Y once the ticket asks for it.
    h.type_in_turn(is_confirmation ? "Is this correct?" : (k == 0 ? prompts[0] : ""), c.keys[k]);
  }
  h.type_in_turn("Base Amount of Bet:", "\r");  // the next bet's prompt: leave the window
}

void BM_BetToNextPrompt(benchmark::State& state) {
  const Case& c = kCases[state.range(0)];
  state.SetLabel(c.name);
  test::Harness h;
  std::vector<double> times_us;
  for (auto _ : state) {
    state.PauseTiming();
    prepare(h, c);
    const double cash_before = PDat.CashOnHand;
    Clock::time_point confirmed{};
    Clock::time_point prompted{};
    bool is_asked = false;  // the Y has been typed
    std::int64_t confirmed_ms = -1;
    h.set_step_observer([&](const std::string& screen) {
      is_asked = is_asked || screen.find("Is this correct?") != std::string::npos;
    });
    // The Y is read once the question is gone from the screen: the poll of the purchase's first
    // file call. The purchase sleeps nowhere, so the first poll after the virtual clock has moved
    // on is the next prompt's, which has drawn and sent the prompt and sleeps its first slice.
    h.watch([&] {
      if (confirmed_ms < 0) {
        if (is_asked && !h.screen_shows("Is this correct?")) {
          confirmed = Clock::now();
          confirmed_ms = h.now_ms();
        }
      } else if (prompted == Clock::time_point{} && h.now_ms() > confirmed_ms) {
        prompted = Clock::now();
      }
    });
    state.ResumeTiming();
    h.run([] { BettingWindow(); });
    const double us = std::chrono::duration<double, std::micro>(prompted - confirmed).count();
    if (prompted == Clock::time_point{} || confirmed_ms < 0 || !(PDat.CashOnHand < cash_before)) {
      state.SkipWithError("the ticket was not bought");
      break;
    }
    times_us.push_back(us);
    state.SetIterationTime(us / 1e6);
  }
  if (!times_us.empty()) {
    std::sort(times_us.begin(), times_us.end());
    state.counters["median_us"] = times_us[times_us.size() / 2];
    state.counters["p90_us"] = times_us[times_us.size() * 9 / 10];
  }
}

}  // namespace

BENCHMARK(BM_BetToNextPrompt)->DenseRange(0, 2)->UseManualTime()->Iterations(300);

BENCHMARK_MAIN();
