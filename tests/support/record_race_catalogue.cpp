// record_race_catalogue: plays the race catalogue's seeded days and writes their summary, for when
// a change to the race, the crowd or the prices is meant to change the results. Usage:
// record_race_catalogue [file] - without a file the summary goes to standard output. Exit code 0
// when written, 1 when the file cannot be written.
#include <cstdio>
#include <string>

#include "support/race_catalogue.h"

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "Usage: record_race_catalogue [file]\n");
    return 2;
  }
  const std::string text = test::record_race_catalogue();
  std::FILE* out = argc == 2 ? std::fopen(argv[1], "wb") : stdout;
  if (out == nullptr) {
    std::fprintf(stderr, "record_race_catalogue: cannot write %s\n", argv[1]);
    return 1;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  if ((out != stdout && std::fclose(out) != 0) || !written) {
    std::fprintf(stderr, "record_race_catalogue: cannot write %s\n",
                 argc == 2 ? argv[1] : "the summary");
    return 1;
  }
  return 0;
}
