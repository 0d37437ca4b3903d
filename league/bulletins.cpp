// Both bulletins come from one layout: a heading, the column heads, a rule, ten lines and a rule;
// the ANSI one wraps the same columns in colours (bright white heads, yellow names, cyan boards,
// green money) and draws its rules with the single line of code page 437.
#include "bulletins.h"

#include <cstdio>

#include "common/money_text.h"
#include "league_text.h"

namespace league {

namespace {

// Equals the width of the columns, 4 + 2 + 35 + 1 + 20 + 1 + 16 = 79, so a change to a width in
// the formats below must change this too.
constexpr int kRuleWidth = 79;

struct Style {
  bool is_ansi;
  std::string rule() const {
    // The parentheses matter: braces would build a two-character string from 79 and the rule
    // character.
    std::string line(kRuleWidth, is_ansi ? '\xC4' : '=');
    return line;
  }
  // Empty in the plain style, so callers add colours without testing is_ansi; sgr carries the
  // parameters and the closing m, as in "0;36m".
  std::string colour(const char* sgr) const { return is_ansi ? std::string("\x1b[") + sgr : ""; }
};

// The format must hold exactly four %s conversions; snprintf cuts the result at 255 characters,
// escapes included.
std::string line_of(const char* format, const std::string& a, const std::string& b,
                    const std::string& c, const std::string& d) {
  char text[256];
  std::snprintf(text, sizeof text, format, a.c_str(), b.c_str(), c.c_str(), d.c_str());
  return text;
}

std::string heading(const Standings& s, const Style& st) {
  std::string out = st.is_ansi ? "\x1b[2J" : "";
  out += st.colour("1;37;40m") + "\r\nTrottarine Horse Racing\r\n";
  out += st.colour("0;36m") + printable(s.league) + " league: the high rollers of week " +
         format_week(s.week) + "\r\n";
  out += thousands(s.players) + (s.players == 1 ? " player" : " players") + " on " +
         thousands(s.boards) + (s.boards == 1 ? " board" : " boards") + "\r\n\r\n";
  return out;
}

std::string columns(const Style& st) {
  const char* format = st.is_ansi ? "\x1b[1;37m%4s  \x1b[1;33m%-35s \x1b[0;36m%-20s \x1b[0;32m%16s"
                                  : "%4s  %-35s %-20s %16s";
  return line_of(format, "Rank", "Name", "BBS", "Net Worth") + "\r\n" + st.colour("1;37m") +
         st.rule() + "\r\n";
}

std::string player_line(const RankedPlayer& p, const Style& st) {
  // The precision cuts where the width only pads: a 40-character name loses its last 5, which
  // keeps the later columns aligned. Rank and money have no precision, so an oversized amount
  // widens the line instead of losing digits.
  const char* format = st.is_ansi
                           ? "\x1b[1;37m%4s  \x1b[1;33m%-35.35s \x1b[0;36m%-20.20s \x1b[0;32m%16s"
                           : "%4s  %-35.35s %-20.20s %16s";
  return line_of(format, std::to_string(p.rank) + ".", printable(p.name), printable(p.bbs_name),
                 money_text(p.cents)) +
         "\r\n";
}

std::string bulletin(const Standings& s, const Style& st) {
  std::string out = heading(s, st) + columns(st);
  if (s.top.empty()) {
    out += st.colour("0;37m") + "      No scores have come in yet this week.\r\n";
  }
  for (const RankedPlayer& p : s.top) {
    out += player_line(p, st);
  }
  // In ANSI the text ends on grey over black, so what the terminal shows next does not inherit the
  // bulletin's colours.
  out += st.colour("1;37m") + st.rule() + "\r\n" + st.colour("0;37;40m");
  return out;
}

}  // namespace

std::string money_text(std::int64_t cents) {
  char text[32] = "";
  // When ascMoney returns 0 the amount is formatted here without thousands separators, so 123456
  // cents gives "$1234.56".
  if (game::ascMoney(text, static_cast<double>(cents) / 100.0, 22, 0) == 0) {
    std::snprintf(text, sizeof text, "$%lld.%02lld", static_cast<long long>(cents / 100),
                  static_cast<long long>((cents < 0 ? -cents : cents) % 100));
  }
  return text;
}

std::string league_asc(const Standings& standings) {
  return bulletin(standings, Style{false});
}

std::string league_ans(const Standings& standings) {
  return bulletin(standings, Style{true});
}

}  // namespace league
