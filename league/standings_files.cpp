// Installing standings: the four files, league.dat last, so that the door only ever finds a
// league.dat whose bulletins are already in place.
#include "standings_files.h"

#include "bulletins.h"
#include "league_config.h"
#include "league_state.h"
#include "web_page.h"

namespace league {

bool install_standings(const std::filesystem::path& door_dir, const Standings& standings,
                       bool shows_own, std::string* error) {
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {
      {"league.asc", league_asc(standings)},
      {"league.ans", league_ans(standings)},
      {"league.html", league_html(standings, shows_own)},
      {"league.dat", format_league_dat(standings)},
  };
  for (const auto& f : files) {
    if (!replace_file(door_dir / f.name, f.bytes)) {
      *error = "cannot write " + (door_dir / f.name).string();
      return false;
    }
  }
  return true;
}

std::optional<LeagueWeek> installed_week(const std::filesystem::path& door_dir) {
  const auto text = read_whole_file(door_dir / "league.dat");
  if (!text) {
    return std::nullopt;
  }
  const auto standings = parse_league_dat(*text, nullptr);
  return standings ? std::optional<LeagueWeek>(standings->week) : std::nullopt;
}

}  // namespace league
