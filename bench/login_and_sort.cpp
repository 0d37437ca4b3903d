// Scale of the record files: the login's scan of player.dat with the caller in the last record, the
// on-disk sorts of player.dat and horse.dat, and the horse editor's sort, which also carries 1,000
// players' day cards over to the new record numbers, each at three sizes so that the growth can be
// read off (linear for the scan, n log n for the sorts). Then the horse editor's pack of 10,000
// horses with 1,000 day cards, on the disk and in memory (a tmpfs, /dev/shm, where a sync costs
// nothing: the floor the disk's figure is held against). Runs in a door session of the test
// harness, which also gives it a scratch directory of its own; the clock is virtual, the files are
// real.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/r250.h"
#include "door.h"
#include "horse_records.h"
#include "store/player_file.h"
#include "store/player_renumbering.h"
#include "store/record_files.h"
#include "store/records.h"
#include "store/state.h"
#include "support/harness.h"

using namespace game;

namespace {

// A name of random letters, so that the sort has real work to do.
void random_name(char* name, std::size_t size) {
  const std::size_t length = 8 + r250n(static_cast<std::uint16_t>(size - 9));
  for (std::size_t k = 0; k < length; ++k) {
    name[k] = static_cast<char>((r250n(2) != 0 ? 'a' : 'A') + static_cast<char>(r250n(26)));
  }
}

void write_players(std::int64_t players, bool random_names) {
  std::FILE* out = std::fopen("player.dat", "wb");
  PlayerData record{};
  std::snprintf(record.Name, sizeof record.Name, "Trottarine 'Lite' v1.0\r\n");
  std::fwrite(&record, sizeof record, 1, out);
  r250_init(1234);
  for (std::int64_t n = 1; n <= players; ++n) {
    record = PlayerData{};
    if (random_names) {
      random_name(record.Name, sizeof record.Name);
    } else {
      std::snprintf(record.Name, sizeof record.Name, "Caller number %07lld",
                    static_cast<long long>(n));
    }
    record.CashOnHand = 1000.0;
    std::fwrite(&record, sizeof record, 1, out);
  }
  std::fclose(out);
}

// Random names; from record deleted_from on, every other record is marked deleted.
void write_horses(std::int64_t horses, std::int64_t deleted_from = -1) {
  std::FILE* out = std::fopen("horse.dat", "wb");
  r250_init(4321);
  for (std::int64_t n = 0; n < horses; ++n) {
    HorseData horse{};
    random_name(horse.Name, sizeof horse.Name);
    if (deleted_from >= 0 && n >= deleted_from && n % 2 == 1) {
      std::snprintf(horse.Name, sizeof horse.Name, "*DELETED*");
    }
    std::fwrite(&horse, sizeof horse, 1, out);
  }
  std::fclose(out);
}

void BM_LoginLastOfPlayers(benchmark::State& state) {
  const std::int64_t players = state.range(0);
  write_players(players, false);
  std::snprintf(od_control.user_name, sizeof od_control.user_name, "Caller number %07lld",
                static_cast<long long>(players));
  for (auto _ : state) {
    ProcessPlayerDat();
    benchmark::DoNotOptimize(record_number);
  }
  if (record_number != static_cast<std::uint32_t>(players)) {
    state.SkipWithError("the caller was not found in the last record");
  }
  state.SetComplexityN(players);
}

void BM_SortPlayerData(benchmark::State& state) {
  const std::int64_t players = state.range(0);
  for (auto _ : state) {
    state.PauseTiming();
    write_players(players, true);
    state.ResumeTiming();
    SortPlayerData();
  }
  state.SetComplexityN(players);
}

void BM_SortHorseData(benchmark::State& state) {
  const std::int64_t horses = state.range(0);
  for (auto _ : state) {
    state.PauseTiming();
    write_horses(horses);
    state.ResumeTiming();
    SortHorseData();
  }
  state.SetComplexityN(horses);
}

// 1,000 day files whose cards name horses spread over the first horses of the stable.
void write_day_files(std::int64_t horses) {
  std::filesystem::create_directories("temp");
  for (int record = 1; record <= 1000; ++record) {
    DayData day{};
    for (int r = 0; r < 3; ++r) {
      for (int s = 0; s < 12; ++s) {
        day.TodaysLineup[r].slot[s] =
            static_cast<std::int32_t>((record * 37 + r * 12 + s) % horses);
      }
    }
    const std::string path = "temp/" + std::to_string(record) + ".dat";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(&day, sizeof day, 1, out);
    std::fclose(out);
  }
}

void BM_EditorSortWithDayCards(benchmark::State& state) {
  const std::int64_t horses = state.range(0);
  for (auto _ : state) {
    state.PauseTiming();
    write_horses(horses);
    write_day_files(horses);
    state.ResumeTiming();
    editor::sort_horses();
  }
  state.SetComplexityN(horses);
}

// The pack on leaving the horse editor: 10,000 horses, 500 of them deleted (among the last 1,000,
// which no card names), under 1,000 day cards. Arg 0: in the harness's directory on the disk; 1: in
// a directory of /dev/shm, the in-memory floor.
void BM_PackWithDayCards(benchmark::State& state) {
  const bool in_memory = state.range(0) == 1;
  const std::filesystem::path home = std::filesystem::current_path();
  const std::filesystem::path shm = "/dev/shm/trottarine-bench-" + std::to_string(getpid());
  if (in_memory) {
    std::filesystem::create_directories(shm);
    std::filesystem::current_path(shm);
  }
  constexpr std::int64_t kHorses = 10000;
  for (auto _ : state) {
    state.PauseTiming();
    write_horses(kHorses, kHorses - 1000);
    write_day_files(kHorses - 1000);
    HorseData buffer{};
    std::int32_t count = kHorses;
    state.ResumeTiming();
    editor::PackHorseData(&buffer, &count);
  }
  state.SetLabel(in_memory ? "in memory (/dev/shm)" : "on the disk");
  if (in_memory) {
    std::filesystem::current_path(home);
    std::filesystem::remove_all(shm);
  }
}

BENCHMARK(BM_LoginLastOfPlayers)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_SortPlayerData)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->Complexity(benchmark::oNLogN);
BENCHMARK(BM_SortHorseData)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Complexity(benchmark::oNLogN);
BENCHMARK(BM_EditorSortWithDayCards)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Complexity(benchmark::oNLogN);
BENCHMARK(BM_PackWithDayCards)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  test::Harness session;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
