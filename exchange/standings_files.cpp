// Installing standings: the four files through the league's file layer, STEM.dat last.
#include "standings_files.h"

#include "bulletins.h"
#include "league_io.h"
#include "web_page.h"

namespace league {

namespace {

constexpr std::size_t kMostDatBytes = 64 * 1024 * 1024;
// The order is a rule: write_standings_files pairs these with its texts by index and writes them
// in this order, so .dat must stay last.
constexpr const char* kSuffixes[] = {".asc", ".ans", ".html", ".dat"};

}  // namespace

std::optional<LeagueFile> installed_file(const std::filesystem::path& door_dir,
                                         const std::string& stem) {
  const auto text = read_file(door_dir / (stem + ".dat"), kMostDatBytes);
  // A file that cannot be read and one that does not parse both give nullopt; the caller is not
  // told which.
  return text ? parse_league_dat(*text, nullptr) : std::nullopt;
}

bool write_standings_files(const std::filesystem::path& door_dir, const std::string& stem,
                           const LeagueFile& file, const LeagueWeek& now, bool shows_own,
                           std::string* error) {
  // All four texts are built before the first file is replaced, in the order of kSuffixes.
  const std::string bytes[] = {league_asc(file, now), league_ans(file, now),
                               league_html(file, now, shows_own), format_league_dat(file)};
  for (std::size_t k = 0; k < std::size(bytes); ++k) {
    // Stopping here leaves the earlier files replaced, but a failed bulletin or page means
    // STEM.dat is not touched.
    if (!write_file(door_dir / (stem + kSuffixes[k]), bytes[k], error)) {
      return false;
    }
  }
  return true;
}

bool remove_standings_files(const std::filesystem::path& door_dir, const std::string& stem) {
  bool removed = remove_path(door_dir / (stem + ".dat"));  // first: the door stops showing it
  for (const char* suffix : kSuffixes) {
    // remove_path stands left of && so that one failure does not keep the other files from being
    // tried.
    removed = remove_path(door_dir / (stem + suffix)) && removed;
  }
  return removed;
}

}  // namespace league
