// Both bulletins come from one layout: a heading, then for this week and for last week a title,
// the column heads, a rule, up to ten lines and a rule; the ANSI one wraps the same columns in
// colours (bright white heads, yellow names, cyan boards, green money) and draws its rules with the
// single line of code page 437.
#include "bulletins.h"

#include <cstdio>

#include "common/money_text.h"
#include "league_text.h"

namespace league {

namespace {

constexpr int kRuleWidth = 79;

struct Style {
  bool is_ansi;
  std::string rule() const {
    std::string line(kRuleWidth, is_ansi ? '\xC4' : '=');
    return line;
  }
  std::string colour(const char* sgr) const { return is_ansi ? std::string("\x1b[") + sgr : ""; }
};

std::string line_of(const char* format, const std::string& a, const std::string& b,
                    const std::string& c, const std::string& d) {
  const int size = std::snprintf(nullptr, 0, format, a.c_str(), b.c_str(), c.c_str(), d.c_str());
  std::string text(static_cast<std::size_t>(size > 0 ? size : 0) + 1, '\0');
  std::snprintf(text.data(), text.size(), format, a.c_str(), b.c_str(), c.c_str(), d.c_str());
  text.pop_back();
  return text;
}

std::string counts(const Standings& s) {
  return thousands(s.players) + (s.players == 1 ? " player" : " players") + " on " +
         thousands(s.boards) + (s.boards == 1 ? " board" : " boards");
}

std::string columns(const Style& st) {
  const char* format = st.is_ansi ? "\x1b[1;37m%4s  \x1b[1;33m%-35s \x1b[0;36m%-20s \x1b[0;32m%16s"
                                  : "%4s  %-35s %-20s %16s";
  return line_of(format, "Rank", "Name", "BBS", "Net Worth") + "\r\n" + st.colour("1;37m") +
         st.rule() + "\r\n";
}

std::string player_line(const RankedPlayer& p, const Style& st) {
  const char* format = st.is_ansi ? "\x1b[1;37m%4s  \x1b[1;33m%-35s \x1b[0;36m%-20s \x1b[0;32m%16s"
                                  : "%4s  %-35s %-20s %16s";
  return line_of(format, std::to_string(p.rank) + ".", printable(p.name), printable(p.bbs_name),
                 money_text(p.cents)) +
         "\r\n";
}

// One week's table: its title, the column heads and its leaders.
std::string week_table(const std::string& title, const Standings* s, const char* none,
                       const Style& st) {
  std::string out = st.colour("0;36m") + title + "\r\n";
  if (s != nullptr) {
    out += counts(*s) + "\r\n";
  }
  out += "\r\n" + columns(st);
  if (s == nullptr || s->top.empty()) {
    out += st.colour("0;37m") + "      " + none + "\r\n";
  }
  if (s != nullptr) {
    for (const RankedPlayer& p : s->top) {
      out += player_line(p, st);
    }
  }
  return out + st.colour("1;37m") + st.rule() + "\r\n";
}

std::string bulletin(const LeagueFile& f, const LeagueWeek& now, const Style& st) {
  std::string out = st.is_ansi ? "\x1b[2J" : "";
  out += st.colour("1;37;40m") + "\r\nTrottarine Horse Racing\r\n";
  out += week_table(
      printable(f.league) + " league: the high rollers of the week of " + format_week(now),
      f.week(now), "No scores have come in yet this week.", st);
  const LeagueWeek last = week_from_index(week_index(now) - 1);
  if (const Standings* s = f.week(last)) {
    out += "\r\n" + week_table("Last week, the week of " + format_week(last) + ": the winners", s,
                               "Nobody played last week.", st);
  }
  return out + st.colour("0;37;40m");
}

}  // namespace

std::string money_text(std::int64_t cents) {
  char text[32] = "";
  if (game::ascMoney(text, static_cast<double>(cents) / 100.0, 22, 0) == 0) {
    std::snprintf(text, sizeof text, "$%lld.%02lld", static_cast<long long>(cents / 100),
                  static_cast<long long>((cents < 0 ? -cents : cents) % 100));
  }
  return text;
}

std::string league_asc(const LeagueFile& file, const LeagueWeek& now) {
  return bulletin(file, now, Style{false});
}

std::string league_ans(const LeagueFile& file, const LeagueWeek& now) {
  return bulletin(file, now, Style{true});
}

}  // namespace league
