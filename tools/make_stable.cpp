// make_stable: writes a horse.dat from a list of horse names, one a line, so that a new
// installation can race at once. Each horse gets its seven factors drawn from 0 to 100 in the order
// the horse editor draws them, from the game's own random generator, seeded from the clock or from
// --seed.
//
//   make_stable [--seed N] [--force] names.txt horse.dat
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "common/r250.h"
#include "store/records.h"

using namespace game;

namespace {

constexpr std::size_t kLongestName = sizeof(HorseData::Name) - 1;

int usage() {
  std::fprintf(stderr, "usage: make_stable [--seed N] [--force] names.txt horse.dat\n");
  return 2;
}

// The names of the list, blank lines skipped, trailing blanks and CR cut.
bool read_names(const char* path, std::vector<std::string>* names) {
  std::ifstream in(path);
  if (!in) {
    return false;
  }
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
      line.pop_back();
    }
    if (line.empty()) {
      continue;
    }
    if (line.size() > kLongestName) {
      std::fprintf(stderr, "make_stable: \"%s\" is cut to %zu characters\n", line.c_str(),
                   kLongestName);
      line.resize(kLongestName);
    }
    names->push_back(line);
  }
  return true;
}

HorseData new_horse(const std::string& name) {
  HorseData horse{};
  std::memcpy(horse.Name, name.data(), name.size());
  std::int32_t* factors[] = {&horse.Factor_Speed,     &horse.Factor_Constitution,
                             &horse.Factor_Endurance, &horse.Factor_Raining,
                             &horse.Factor_Mud,       &horse.Factor_Normal,
                             &horse.Factor_Dry};
  for (std::int32_t* factor : factors) {
    *factor = static_cast<std::int32_t>(r250n(101));
  }
  return horse;
}

}  // namespace

int main(int argc, char** argv) {
  long seed = static_cast<long>(std::time(nullptr) / 2);
  bool force = false;
  std::vector<const char*> paths;
  for (int k = 1; k < argc; ++k) {
    if (std::strcmp(argv[k], "--seed") == 0 && k + 1 < argc) {
      seed = std::strtol(argv[++k], nullptr, 10);
    } else if (std::strcmp(argv[k], "--force") == 0) {
      force = true;
    } else if (argv[k][0] == '-') {
      return usage();
    } else {
      paths.push_back(argv[k]);
    }
  }
  if (paths.size() != 2) {
    return usage();
  }
  std::vector<std::string> names;
  if (!read_names(paths[0], &names) || names.empty()) {
    std::fprintf(stderr, "make_stable: no horse names in %s\n", paths[0]);
    return 1;
  }
  // An existing stable is never overwritten by accident: its horses carry their race histories.
  std::FILE* out = std::fopen(paths[1], force ? "wb" : "wbx");
  if (out == nullptr) {
    std::fprintf(stderr,
                 "make_stable: cannot create %s (it may exist already; --force replaces it)\n",
                 paths[1]);
    return 1;
  }
  r250_init(static_cast<int>(seed));
  bool written = true;
  for (const std::string& name : names) {
    const HorseData horse = new_horse(name);
    written = written && std::fwrite(&horse, sizeof horse, 1, out) == 1;
  }
  written = std::fclose(out) == 0 && written;
  if (!written) {
    std::fprintf(stderr, "make_stable: writing %s failed\n", paths[1]);
    return 1;
  }
  std::printf("make_stable: %zu horses written to %s\n", names.size(), paths[1]);
  return 0;
}
