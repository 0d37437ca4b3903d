// CPU used by a racing day that nobody plays: a local session runs the play loop from the first
// race's set-up to the closing screen with no key typed, at clock speed 1, on the real clock.
// Prints the CPU time (user + system) per minute of wall time on standard error. Usage:
// bench_idle_day [minutes] — the kit's inactivity time-out ends the run after that many minutes
// (default 5); 0 plays the whole day (about 17 minutes). The console is a pipe nobody writes to,
// and the screen goes to /dev/null.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "door.h"
#include "screen/race_screen.h"
#include "session/play_loop.h"
#include "store/records.h"
#include "store/state.h"

using namespace game;

namespace {

constexpr int kHorses = 48;

std::chrono::steady_clock::time_point started;
std::filesystem::path work_dir;  // made for this run, removed after the report

void write_stable() {
  std::FILE* file = std::fopen("horse.dat", "wb");
  for (int n = 0; n < kHorses; ++n) {
    HorseData horse{};
    std::snprintf(horse.Name, sizeof horse.Name, "Idle Runner %02d", n);
    horse.Factor_Speed = horse.Factor_Constitution = horse.Factor_Endurance = (n * 37) % 101;
    horse.Factor_Raining = horse.Factor_Mud = horse.Factor_Normal = horse.Factor_Dry =
        (n * 53) % 101;
    std::fwrite(&horse, sizeof horse, 1, file);
  }
  std::fclose(file);
  std::fclose(std::fopen("topthree.dat", "wb"));
}

// Three races of twelve horses each, no horse twice.
void set_up_day() {
  DayDat = {};
  DayDat.ToPostTime = -1;
  DayDat.AvailableCredit = 200;
  for (int race = 0; race < 3; ++race) {
    Lineup& lineup = DayDat.TodaysLineup[race];
    lineup.RaceLength = static_cast<std::uint8_t>(race * 3);
    lineup.TrackCondition = 2;
    for (int slot = 0; slot < 12; ++slot) {
      lineup.slot[slot] = race * 12 + slot;
      lineup.jockey[slot] = static_cast<std::uint8_t>(slot);
    }
  }
  PDat = {};
  std::snprintf(PDat.Name, sizeof PDat.Name, "Idle Player");
  PDat.CashOnHand = 1000.0;
  PDat.NewbieHelp = 0xFF;  // no first-time help pages waiting for a key
  record_number = 1;
  std::FILE* players = std::fopen("player.dat", "wb");  // the header record, then the player
  const PlayerData header{};
  std::fwrite(&header, sizeof header, 1, players);
  std::fwrite(&PDat, sizeof PDat, 1, players);
  std::fclose(players);
  const std::string cwd = std::filesystem::current_path().string();
  std::snprintf(DayDatPath, sizeof DayDatPath, "%s/temp/1.dat", cwd.c_str());
  std::snprintf(TicketPath, sizeof TicketPath, "%s/temp/1.bet", cwd.c_str());
  std::filesystem::create_directories("temp");
}

void report() {
  const double wall_s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const double cpu_s = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  std::fprintf(
      stderr,
      "idle day: races completed %d, wall %.1f s, CPU %.3f s (user %ld.%06ld, sys %ld.%06ld)\n"
      "CPU per minute of wall time: %.3f s (%.3f %% of one core)\n",
      DayDat.RacesCompleted, wall_s, cpu_s, static_cast<long>(usage.ru_utime.tv_sec),
      static_cast<long>(usage.ru_utime.tv_usec), static_cast<long>(usage.ru_stime.tv_sec),
      static_cast<long>(usage.ru_stime.tv_usec), wall_s > 0 ? cpu_s * 60.0 / wall_s : 0.0,
      wall_s > 0 ? cpu_s * 100.0 / wall_s : 0.0);
  std::error_code ignored;
  std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
  std::filesystem::remove_all(work_dir, ignored);
  // The inactivity time-out that ends a limited run is the expected way out, not a failure.
  std::fflush(stderr);
  std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  const int minutes = argc > 1 ? std::atoi(argv[1]) : 5;
  int silent_keyboard[2];
  const int screen = open("/dev/null", O_WRONLY);
  if (pipe(silent_keyboard) != 0 || screen < 0 || dup2(silent_keyboard[0], STDIN_FILENO) < 0 ||
      dup2(screen, STDOUT_FILENO) < 0) {
    std::perror("console");
    return 1;
  }
  char pattern[] = "/tmp/trott_idle_day.XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  work_dir = pattern;
  std::filesystem::current_path(work_dir);
  write_stable();
  set_up_day();

  od_control.od_force_local = true;
  od_control.od_inactivity = minutes > 0 ? minutes * 60 : 0;
  od_control.od_inactive_warning = 0;
  od_control.od_before_exit = report;
  std::snprintf(od_control.user_name, sizeof od_control.user_name, "Idle Player");
  started = std::chrono::steady_clock::now();
  // The kit's exit processing calls report(), whichever way the session ends.
  return door::run_session([] {
           od_init();
           playloop();
         })
      .errorlevel;
}
