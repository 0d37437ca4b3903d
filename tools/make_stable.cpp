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
#include <sstream>
#include <string>
#include <vector>

#include "common/r250.h"
#include "store/records.h"
#include "store/starter_stable.h"

using namespace game;

namespace {

int usage() {
  std::fprintf(stderr, "usage: make_stable [--seed N] [--force] names.txt horse.dat\n");
  return 2;
}

// The names of the list; false when the file cannot be read.
bool read_names(const char* path, std::vector<std::string>* names) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::vector<std::string> cut;
  *names = horse_names(text.str(), &cut);
  for (const std::string& name : cut) {
    std::fprintf(stderr, "make_stable: \"%s\" is cut to %zu characters\n", name.c_str(),
                 sizeof(HorseData::Name) - 1);
  }
  return true;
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
    const HorseData horse = starter_horse(name);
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
