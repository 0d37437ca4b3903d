// The page is built as text. Every name on it came from another board, so each passes through
// printable() and then escape(), which also turns code page 437 into UTF-8 for the browser.
#include "web_page.h"

#include "bulletins.h"
#include "cp437.h"
#include "league_text.h"

namespace league {

namespace {

// The sixteen colours of the PC's text screen, as the page uses them.
constexpr char kStyle[] = R"(
body{background:#000000;color:#AAAAAA;margin:0;padding:1em;
 font-family:"Perfect DOS VGA 437","Lucida Console","DejaVu Sans Mono",monospace;font-size:16px}
h1{color:#55FFFF;font-size:1.5em;margin:0 0 .3em}
h2{color:#55FFFF;font-size:1.2em;margin:1.2em 0 .3em}
p{margin:.2em 0}
.week{color:#FFFFFF}
.count{color:#55FF55}
table{border-collapse:collapse;width:100%;max-width:52em;margin-top:.6em}
caption{color:#FFFF55;text-align:left;padding:.2em 0}
th{color:#FFFF55;text-align:left;border-bottom:2px solid #AAAAAA;padding:.2em .4em}
td{padding:.2em .4em;vertical-align:top;overflow-wrap:anywhere}
td.rank{color:#FFFFFF;text-align:right;width:3em}
td.name{color:#FFFF55}
td.bbs{color:#00AAAA}
td.money,th.money{text-align:right;white-space:nowrap}
td.money{color:#55FF55}
tr.own td{background:#0000AA;color:#FFFFFF}
.updated{color:#555555;margin-top:1em}
@media (max-width:36em){body{font-size:14px;padding:.5em}td,th{padding:.15em .25em}}
)";

// Each input character is handled once, so the '&' of an entity written here is not escaped again.
// Calling escape on its own result would do that, turning "&lt;" into "&amp;lt;", so text must
// pass through exactly once. With both kinds of quote replaced, the result also fits inside a
// quoted attribute.
std::string escape(std::string_view text) {
  std::string out;
  for (const char c : printable(text)) {
    // Where char is signed, byte 0x81 is -127 and would fail the test against 0x80 below, so the
    // comparison needs the unsigned value.
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        // One such byte grows to several in UTF-8, so out can be longer than the text even when no
        // entity is written.
        if (u >= 0x80) {
          door::append_cp437_as_utf8(out, u);
        } else {
          out.push_back(c);
        }
    }
  }
  return out;
}

// html goes in as it stands, so the caller must have escaped it. Ranks are passed without escaping
// because std::to_string yields only digits.
std::string cell(const char* css, const std::string& html) {
  return std::string("<td class=\"") + css + "\">" + html + "</td>";
}

std::string top_table(const Standings& s, bool shows_own) {
  std::string out =
      "<table id=\"top\"><caption>The top ten</caption><thead><tr><th>Rank</th><th>Name</th>"
      "<th>BBS</th><th class=\"money\">Net worth</th></tr></thead><tbody>\n";
  for (const RankedPlayer& p : s.top) {
    // && binds tighter than ?:, so a row is marked only when both conditions hold. The boards are
    // compared by address rather than by bbs_name, so another board with the same name is not
    // marked.
    out += shows_own && p.board == s.board ? "<tr class=\"own\">" : "<tr>";
    out += cell("rank", std::to_string(p.rank)) + cell("name", escape(p.name)) +
           cell("bbs", escape(p.bbs_name)) + cell("money", escape(money_text(p.cents))) + "</tr>\n";
  }
  // The header row is already out by now, so an empty week gets one row in its place; colspan must
  // match the four columns above.
  if (s.top.empty()) {
    out += "<tr><td colspan=\"4\">No scores have come in yet this week.</td></tr>\n";
  }
  return out + "</tbody></table>\n";
}

std::string own_table(const Standings& s) {
  std::string out = "<h2>Players of " + escape(s.bbs_name) + "</h2>\n";
  // Returning before the table is opened leaves no unclosed tags behind.
  if (s.own.empty()) {
    return out + "<p>None of this board's players is ranked yet this week.</p>\n";
  }
  out +=
      "<table id=\"own\"><thead><tr><th>Rank</th><th>Name</th><th class=\"money\">Net worth"
      "</th></tr></thead><tbody>\n";
  // At most kPageOwnRows rows are listed, and the line after the table gives the rest as a number:
  // 250 players give 100 rows and "and 150 more."
  for (std::size_t k = 0; k < s.own.size() && k < kPageOwnRows; ++k) {
    const OwnRank& o = s.own[k];
    out += "<tr class=\"own\">" + cell("rank", std::to_string(o.rank)) +
           cell("name", escape(o.name)) + cell("money", escape(money_text(o.cents))) + "</tr>\n";
  }
  out += "</tbody></table>\n";
  // The sizes are unsigned, so the subtraction is valid only under this test. With exactly 100
  // players nothing is left over and the line is omitted.
  if (s.own.size() > kPageOwnRows) {
    out += "<p>and " + thousands(s.own.size() - kPageOwnRows) + " more.</p>\n";
  }
  return out;
}

}  // namespace

// title is escaped here once and then used both in the head and in the body, so it must not be
// escaped again at either place.
std::string league_html(const Standings& s, bool shows_own) {
  const std::string title = escape(s.league) + " league, week " + format_week(s.week);
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>" +
      title + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n";
  out += "<h1>Trottarine Horse Racing</h1>\n<p class=\"week\">" + title + "</p>\n";
  // Only a count of exactly 1 takes the singular, so an empty week reads "0 players on 0 boards".
  out += R"(<p class="count" id="count">)" + thousands(s.players) +
         (s.players == 1 ? " player" : " players") + " on " + thousands(s.boards) +
         (s.boards == 1 ? " board" : " boards") + "</p>\n";
  out += top_table(s, shows_own);
  // Without shows_own the page carries the top table alone, and s.own is not read at all.
  if (shows_own) {
    out += own_table(s);
  }
  out += "<p class=\"updated\">Updated " + format_utc(s.updated_s) + " UTC</p>\n</body>\n</html>\n";
  return out;
}

}  // namespace league
