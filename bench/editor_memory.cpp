// The horse editor's peak resident size at 100,000 horses: a process that does nothing else builds
// a stable of 100,000 horses and 1,000 day cards in a scratch directory of its own, then runs, in a
// door session with no caller (as the editor's file work runs in its session), the editor's sort
// with the cards carried along (as after an edit) and its pack on leaving (5,000 records deleted).
// Prints the process's peak resident size before the stable is touched and at the end;
// /usr/bin/time -v gives the same peak from outside. With a directory named, the work is done
// there, logged to its door.log and left, so that two builds' files can be compared.
// Usage: bench_editor_memory [horses [directory]]
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/r250.h"
#include "door.h"
#include "horse_records.h"
#include "store/records.h"

using namespace game;

namespace {

long peak_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void write_stable(long horses) {
  std::FILE* out = std::fopen("horse.dat", "wb");
  r250_init(4321);
  for (long n = 0; n < horses; ++n) {
    HorseData horse{};
    const std::size_t length = 8 + r250n(20);
    for (std::size_t k = 0; k < length; ++k) {
      horse.Name[k] = static_cast<char>((r250n(2) != 0 ? 'a' : 'A') + static_cast<char>(r250n(26)));
    }
    if (n % 20 == 19) {
      std::snprintf(horse.Name, sizeof horse.Name, "*DELETED*");
    }
    std::fwrite(&horse, sizeof horse, 1, out);
  }
  std::fclose(out);
}

// Cards spread over the stable; every fiftieth names a deleted horse in its second race, which the
// pack redraws.
void write_cards(long horses) {
  std::filesystem::create_directories("temp");
  for (int record = 1; record <= 1000; ++record) {
    DayData day{};
    for (int r = 0; r < 3; ++r) {
      for (int s = 0; s < 12; ++s) {
        const long horse = (record * 97L + r * 12 + s) % horses;
        day.TodaysLineup[r].slot[s] =
            static_cast<std::int32_t>(horse % 20 == 19 ? horse - 1 : horse);
      }
    }
    const std::string path = "temp/" + std::to_string(record) + ".dat";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(&day, sizeof day, 1, out);
    std::fclose(out);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const long horses = argc > 1 ? std::atol(argv[1]) : 100000;
  char scratch[] = "/tmp/trottarine-memory-XXXXXX";
  const bool is_kept = argc > 2;
  const char* dir = is_kept ? argv[2] : mkdtemp(scratch);
  if (dir == nullptr || (is_kept && !std::filesystem::create_directories(dir)) || chdir(dir) != 0) {
    return 2;
  }
  od_control.od_logfile_disable = is_kept ? FALSE : TRUE;
  const long before = peak_kib();
  write_stable(horses);
  write_cards(horses);
  auto count = static_cast<std::int32_t>(horses);
  door::run_without_caller([&count] {
    editor::sort_horses();
    HorseData buffer{};
    editor::PackHorseData(&buffer, &count);
  });
  std::printf("horses %ld -> %d: peak resident %ld KiB (%ld KiB before the stable was touched)\n",
              horses, count, peak_kib(), before);
  if (!is_kept) {
    std::filesystem::remove_all(dir);
  }
  return count == horses - horses / 20 ? 0 : 1;
}
