// The league pages. Their data comes from league.dat, which tt_league installs; the door only reads
// it, and trusts it no further than to show it: every name is stripped of control bytes again
// before it reaches the caller's terminal, and any fault in the files means no page and one log
// line, never an error that ends the session. The week is the door's own: the one its weekly
// reset keeps.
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
#include "league_io.h"
#include "league_text.h"
#include "league_week.h"
#include "store/state.h"

namespace game {

namespace {

// The size limit handed to read_file for a standings file: 67,108,864 bytes.
constexpr std::size_t kMostDatBytes = 64 * 1024 * 1024;

// Centres on column 40, counting one column per byte: 20 characters start at column 30. The text
// must stay below 80 characters, as 79 start at column 1 and 80 would give column 0.
void print_centred(int row, const std::string& text) {
  od_set_cursor(row, 40 - static_cast<int>(text.size()) / 2);
  od_printf("%s", text.c_str());
}

// Amounts in the standings are whole cents, while ascMoney takes dollars: 123456 is passed on as
// 1234.56.
std::string money(std::int64_t cents) {
  char text[32] = "";
  ascMoney(text, static_cast<double>(cents) / 100.0, 22, 0);
  return text;
}

// Player and board counts choose their plural separately, as in "1 player on 2 boards".
std::string counts(const league::Standings& s) {
  return league::thousands(s.players) + (s.players == 1 ? " player" : " players") + " on " +
         league::thousands(s.boards) + (s.boards == 1 ? " board" : " boards");
}

// What one league shows now: this week's standings, last week's, or nothing (and *why).
struct Shown {
  // The two pointers are looked up in file once it is in place here. Either may be null, but a
  // Shown returned by league_to_show has at least one set, and draw_page relies on that.
  league::LeagueFile file;
  const league::Standings* current = nullptr;
  const league::Standings* last = nullptr;
};

// Checks run from the configuration to the data file and then to its weeks, and the first failure
// ends them with its reason in *why. On success *why is left untouched.
std::optional<Shown> league_to_show(const std::filesystem::path& config_file, std::string* why) {
  const league::ParsedConfig parsed = league::read_league_config(config_file);
  const std::string name = config_file.filename().string();
  if (!parsed.problems.empty()) {
    // Only the first problem is reported, which keeps the log to one line per league.
    const league::ConfigProblem& p = parsed.problems.front();
    *why = name + " line " + std::to_string(p.line) + ": " + p.message;
    return std::nullopt;
  }
  const league::LeagueConfig& config = parsed.config;
  const std::filesystem::path path = config.door_dir / (config.stem + ".dat");
  const auto text = league::read_file(path, kMostDatBytes);
  if (!text) {
    *why = path.string() + " is missing";
    return std::nullopt;
  }
  std::string error;
  auto file = league::parse_league_dat(*text, &error);
  const league::LeagueWeek now = league::local_week_of(door::calendar_now_s());
  if (!file) {
    *why = path.string() + " is damaged: " + error;
    return std::nullopt;
  }
  // A file can parse well and still be meant for another league or board; its standings and the
  // player's place would then be wrong for this page.
  if (file->league != config.league || file->board != config.address) {
    *why = path.string() + " belongs to another league or board";
    return std::nullopt;
  }
  Shown shown{std::move(*file)};
  shown.current = shown.file.week(now);
  // Last week is reached by converting to an index, subtracting one and converting back, so
  // nothing here has to know where a year begins.
  shown.last = shown.file.week(league::week_from_index(league::week_index(now) - 1));
  // A current week without players counts as absent, so the page falls back to last week. last
  // gets no such test, which is why draw_page checks that its top list is not empty.
  if (shown.current != nullptr && shown.current->players == 0) {
    shown.current = nullptr;
  }
  if (shown.current == nullptr && shown.last == nullptr) {
    *why = path.string() + " is stale: no standings of the week of " + league::format_week(now) +
           " or the week before";
    return std::nullopt;
  }
  return shown;
}

// The columns add up to 76: 5 + 35 + 17 + 16 and three blanks. Leaders start on row 7 and
// draw_place writes on row 18, so at most 11 fit in between.
void draw_leaders(const league::Standings& s) {
  od_set_attrib(0x0E);
  od_set_cursor(5, 3);
  od_printf("%-5s %-35s %-17s %16s", "Rank", "Name", "BBS", "Net Worth");
  od_set_attrib(0x07);
  od_set_cursor(6, 3);
  od_repeat(static_cast<char>(196), 76);
  int row = 7;
  for (const league::RankedPlayer& p : s.top) {
    // The rank takes 6 columns, the money 16 and two blanks separate the fields. A name of up to
    // 35 characters leaves 17 for the BBS name, one of 40 leaves 12, and one of 52 or more leaves
    // none.
    const std::string name = league::printable(p.name);
    const std::string bbs = league::printable(p.bbs_name);
    // The name is never cut; the BBS name has the room left before the money.
    const int room =
        std::max(0, 76 - 6 - static_cast<int>(std::max<std::size_t>(name.size(), 35)) - 1 - 1 - 16);
    od_set_cursor(row++, 3);
    od_set_attrib(0x0F);
    od_printf("%4u. ", p.rank);
    od_set_attrib(0x0E);
    od_printf("%-35s ", name.c_str());
    od_set_attrib(0x03);
    // room is both the padding width and the cut-off. It must not be negative, because printf
    // ignores a negative precision and would print the whole BBS name.
    od_printf("%-*.*s ", room, room, bbs.c_str());
    od_set_attrib(0x0A);
    od_printf("%16s", money(p.cents).c_str());
  }
}

// Finds the player by PDat.Name, so the player's record must be loaded first. unranked is the text
// used when the standings do not hold that name.
void draw_place(const league::Standings& s, const char* lead, const char* unranked) {
  const league::OwnRank* own = league::find_own(s, PDat.Name);
  const std::string place =
      own != nullptr ? league::rank_phrase(own->rank, s.players, s.boards) : unranked;
  // The joined line serves only to find the starting column; lead and place are printed one after
  // the other because they differ in colour.
  const std::string line = std::string(lead) + place;
  od_set_attrib(0x0B);
  od_set_cursor(18, 40 - static_cast<int>(line.size()) / 2);
  od_printf("%s", lead);
  od_set_attrib(0x0A);
  od_printf("%s", place.c_str());
}

void draw_page(const Shown& shown) {
  od_set_attrib(0x0F);
  od_disp_emu("\f", TRUE);
  od_set_attrib(0x0B);
  print_centred(2, league::printable(shown.file.league) + " League Standings");
  od_set_attrib(0x07);
  // Dereferencing last is valid here because it is set whenever current is null.
  const league::Standings& s = shown.current != nullptr ? *shown.current : *shown.last;
  if (shown.current != nullptr) {
    print_centred(3, "Week of " + league::format_week(s.week) + ": " + counts(s));
  } else {
    print_centred(3, "Last week, the week of " + league::format_week(s.week) + ": the winners of " +
                         counts(s));
  }
  draw_leaders(s);
  if (shown.current != nullptr) {
    draw_place(s, "Your place in the league: ", "not ranked yet");
  } else {
    draw_place(s, "Your place last week: ", "not ranked");
  }
  // The winner line appears only beside this week's standings, since a page of last week already
  // lists its leaders. The test for an empty list must come before front().
  if (shown.current != nullptr && shown.last != nullptr && !shown.last->top.empty()) {
    const league::RankedPlayer& w = shown.last->top.front();
    od_set_attrib(0x03);
    print_centred(19, "Last week's winner: " + league::printable(w.name) + " of " +
                          league::printable(w.bbs_name) + ", " + money(w.cents));
  }
}

// A failed check and an exception while loading both end up in why, so either one gives a single
// log line and the caller goes on to the next league.
void show_league(const std::filesystem::path& config_file) {
  std::optional<Shown> shown;
  std::string why;
  try {
    shown = league_to_show(config_file, &why);
  } catch (const std::exception& e) {
    why = std::string("league page: ") + e.what();
  }
  if (!shown) {
    door::log_line(("League page not shown: " + league::printable(why)).c_str());
    return;
  }
  draw_page(*shown);
  od_set_attrib(0x0F);
  od_set_cursor(20, 1);
  od_printf("\n\rPress any key to continue...");
  TimedWait(30.0, TRUE);
}

}  // namespace

// Shows one page after another, one for each configuration found in the current directory, which
// therefore has to be the door's own. With none found, nothing is drawn or logged here.
void ShowLeaguePage() {
  for (const std::filesystem::path& config : league::league_configs(".")) {
    show_league(config);
  }
}

}  // namespace game
