// The league page. Its data comes from league.dat, which tt_league installs; the door only reads
// it, and trusts it no further than to show it: every name is stripped of control bytes again
// before it reaches the caller's terminal, and any fault in the files means no page and one log
// line, never an error that ends the session.
#include "session/league_page.h"

#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>

#include "common/money_text.h"
#include "common/timing.h"
#include "door.h"
#include "league_config.h"
#include "league_dat.h"
#include "league_text.h"
#include "league_week.h"
#include "store/state.h"

namespace game {

namespace {

// Turns the league's files into one screen for the caller. ShowLeaguePage looks for the
// configuration and lets current_standings load and check the data, then either passes the
// accepted Standings to draw_page or logs the reason. Loading is complete before drawing starts,
// so rejected data leaves the screen as it was. The drawing functions work through the terminal's
// current cursor and colour, so the order of their calls matters.
constexpr char kLeagueConfig[] = "league.cfg";

void print_centred(int row, const std::string& text) {
  // A text of 20 characters starts at column 30 and ends at column 49.
  od_set_cursor(row, 40 - static_cast<int>(text.size()) / 2);
  od_printf("%s", text.c_str());
}

std::string money(std::int64_t cents) {
  char text[32] = "";
  // The division is done in floating point to keep the cents: 123456 is passed on as 1234.56.
  ascMoney(text, static_cast<double>(cents) / 100.0, 22, 0);
  return text;
}

// The standings to show, or nullopt with *why saying what is wrong with the files.
std::optional<league::Standings> current_standings(std::string* why) {
  const league::ParsedConfig parsed = league::read_league_config(kLeagueConfig);
  if (!parsed.problems.empty()) {
    const league::ConfigProblem& p = parsed.problems.front();
    *why = "league.cfg line " + std::to_string(p.line) + ": " + p.message;
    return std::nullopt;
  }
  const league::LeagueConfig& config = parsed.config;
  const std::filesystem::path path = config.door_dir / "league.dat";
  const auto text = league::read_whole_file(path);
  if (!text) {
    *why = path.string() + " is missing";
    return std::nullopt;
  }
  std::string error;
  auto standings = league::parse_league_dat(*text, &error);
  const league::LeagueWeek now = league::league_week_of(door::calendar_now_s());
  // The order decides which fault is logged: a file of another league is reported as that even
  // when its week is wrong too. The week has to be equal, so a file dated ahead is refused like an
  // old one.
  if (!standings) {
    *why = path.string() + " is damaged: " + error;
  } else if (standings->league != config.league || standings->board != config.address) {
    *why = path.string() + " belongs to another league or board";
  } else if (standings->week != now) {
    *why = path.string() + " is stale: week " + league::format_week(standings->week) + ", not " +
           league::format_week(now);
  } else {
    return standings;
  }
  return std::nullopt;
}

void draw_leaders(const league::Standings& s) {
  od_set_attrib(0x0E);
  od_set_cursor(5, 3);
  // Widths and gaps add up to 76, the length of the rule below. A row's rank, point and blank fill
  // the same six columns as the first heading and its gap.
  od_printf("%-5s %-30s %-22s %16s", "Rank", "Name", "BBS", "Net Worth");
  od_set_attrib(0x07);
  od_set_cursor(6, 3);
  od_repeat(static_cast<char>(196), 76);
  int row = 7;
  for (const league::RankedPlayer& p : s.top) {
    od_set_cursor(row++, 3);
    od_set_attrib(0x0F);
    od_printf("%4u. ", p.rank);
    od_set_attrib(0x0E);
    // The width pads and the precision cuts at 30, so a long name cannot push the later columns
    // out of line.
    od_printf("%-30.30s ", league::printable(p.name).c_str());
    od_set_attrib(0x03);
    od_printf("%-22.22s ", league::printable(p.bbs_name).c_str());
    od_set_attrib(0x0A);
    od_printf("%16s", money(p.cents).c_str());
  }
}

void draw_page(const league::Standings& s) {
  od_set_attrib(0x0F);
  od_disp_emu("\f", TRUE);
  od_set_attrib(0x0B);
  print_centred(2, league::printable(s.league) + " League Standings");
  od_set_attrib(0x07);
  print_centred(3, "Week " + league::format_week(s.week) + ": " + league::thousands(s.players) +
                       (s.players == 1 ? " player" : " players") + " on " +
                       league::thousands(s.boards) + (s.boards == 1 ? " board" : " boards"));
  draw_leaders(s);
  const league::OwnRank* own = league::find_own(s, PDat.Name);
  const std::string place =
      own != nullptr ? league::rank_phrase(own->rank, s.players, s.boards) : "not ranked yet";
  // Built just to be measured, because its two parts are printed in different colours. With "not
  // ranked yet" it has 40 characters and starts at column 20.
  const std::string line = "Your place in the league: " + place;
  od_set_attrib(0x0B);
  od_set_cursor(18, 40 - static_cast<int>(line.size()) / 2);
  od_printf("Your place in the league: ");
  od_set_attrib(0x0A);
  od_printf("%s", place.c_str());
}

}  // namespace

void ShowLeaguePage() {
  std::error_code error;
  // The overload with an error code does not throw; a failed lookup gives false and counts as no
  // league.
  if (!std::filesystem::exists(kLeagueConfig, error)) {
    return;
  }
  std::optional<league::Standings> standings;
  std::string why;
  try {
    // After an exception standings is still empty, so the failure takes the same logging path as a
    // rejected file.
    standings = current_standings(&why);
  } catch (const std::exception& e) {
    why = std::string("league page: ") + e.what();
  }
  if (!standings) {
    // The reason can contain a path built from league.cfg, so it is filtered like the names on the
    // page.
    door::log_line(("League page not shown: " + league::printable(why)).c_str());
    return;
  }
  draw_page(*standings);
  od_set_attrib(0x0F);
  od_set_cursor(20, 1);
  od_printf("\n\rPress any key to continue...");
  TimedWait(30.0, TRUE);
}

}  // namespace game
