// Any bytes as a run in the hub's spool, merged with a sound run in one slice or several, and its
// ranks read back: a damaged spool file must never crash the hub or read outside its buffers.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "league_run.h"
#include "week_merge.h"

namespace {

std::filesystem::path scratch_dir() {
  static const std::filesystem::path dir = [] {
    auto d =
        std::filesystem::temp_directory_path() / ("trott-league-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(d);
    const league::SecretKey key = league::SecretKey::from_seed({});
    const league::PacketHeader header{
        league::PacketKind::Scores, {21, 1, 2}, {21, 1, 1}, {2024, 1, 7}, 1, 0, "Fuzz", ""};
    std::ofstream(d / "sound.tlg", std::ios::binary) << league::scores_packet(
        header, {{500, "Bea"}, {100, "ann"}, {100, "Ann"}, {-5, "Cy"}}, key);
    return d;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path dir = scratch_dir();
  std::ofstream(dir / "fuzzed.tlg", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  const std::size_t slices = size > 0 ? 1 + data[0] % 4 : 1;
  league::WeekMerge merge(
      {{{21, 1, 3}, "Fuzzed", dir / "fuzzed.tlg"}, {{21, 1, 2}, "Sound", dir / "sound.tlg"}},
      dir / "ranks.tmp", slices);
  merge.run();
  for (int run = 0; run < 2; ++run) {
    merge.for_each_own(run, [](std::uint32_t, std::int64_t, std::string_view) {});
  }
  return 0;
}
