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
#include <string>
#include <vector>

#include "common/r250.h"
#include "door.h"
#include "store/records.h"
#include "store/starter_stable.h"

using namespace game;

namespace {

// A list of a million names is some megabytes; a longer file is cut.
constexpr std::size_t kMostListBytes = std::size_t{64} << 20;

int usage() {
  std::fprintf(stderr, "usage: make_stable [--seed N] [--force] names.txt horse.dat\n");
  return 2;
}

// The names of the list; false when the file cannot be read.
bool read_names(const char* path, std::vector<std::string>* names) {
  const std::optional<std::string> text = door::read_plain_file(path, kMostListBytes);
  if (!text) {
    return false;
  }
  std::vector<std::string> cut;
  *names = horse_names(*text, &cut);
  for (const std::string& name : cut) {
    std::fprintf(stderr, "make_stable: \"%s\" is cut to %zu characters\n", name.c_str(),
                 sizeof(HorseData::Name) - 1);
  }
  return true;
}

// Writes the stable to path, new or (with force) in place of the file there. An existing stable is
// never overwritten by accident: its horses carry their race histories. A stable that is replaced
// is held under the game's lock meanwhile and replaced whole, so a node that has it open is never
// left with an emptied or half-written horse.dat.
bool write_stable(const char* path, const std::string& stable, bool force) {
  door::FileFault fault = door::FileFault::None;
  door::DataFile file =
      door::DataFile::open(path, door::FileAccess::ReadWrite,
                           force ? door::FileCreate::IfMissing : door::FileCreate::OnlyNew, &fault);
  if (file) {
    fault = file.lock();
  }
  if (fault != door::FileFault::None) {
    std::fprintf(stderr, "make_stable: cannot create %s: %s%s\n", path,
                 door::file_fault_text(fault),
                 fault == door::FileFault::Exists ? " (--force replaces it)" : "");
    return false;
  }
  if (!force) {
    fault = file.write_at(0, stable.data(), stable.size());
    if (fault == door::FileFault::None) {
      fault = file.sync();
    }
  } else {
    door::DataFile built =
        door::DataFile::scratch(path, (std::string(path) + ".tmp").c_str(), &fault);
    if (fault == door::FileFault::None) {
      fault = built.write_at(0, stable.data(), stable.size());
    }
    if (fault == door::FileFault::None) {
      fault = built.sync();
    }
    if (fault == door::FileFault::None) {
      fault = built.publish(path, file);
    }
  }
  if (fault != door::FileFault::None) {
    std::fprintf(stderr, "make_stable: writing %s failed: %s\n", path,
                 door::file_fault_text(fault));
    return false;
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
  r250_init(static_cast<int>(seed));
  std::string stable;
  for (const std::string& name : names) {
    const HorseData horse = starter_horse(name);
    stable.append(reinterpret_cast<const char*>(&horse), sizeof horse);
  }
  if (!write_stable(paths[1], stable, force)) {
    return 1;
  }
  std::printf("make_stable: %zu horses written to %s\n", names.size(), paths[1]);
  return 0;
}
