// The page is built as text. Every name on it came from another board, so each passes through
// printable() and then escape(), which also turns code page 437 into UTF-8 for the browser.
#include "web_page.h"

#include "bulletins.h"
#include "door.h"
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

// Works in a single pass over the characters, so the '&' of an entity it has just added is not
// escaped again: "<A&B>" becomes "&lt;A&amp;B&gt;". Quotes are replaced too, which makes the
// result fit for attribute values as well as text.
std::string escape(std::string_view text) {
  std::string out;
  for (const char c : printable(text)) {
    // Where char is signed, bytes from 0x80 up are negative, and the comparison below would miss
    // them without this cast.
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
        if (u >= 0x80) {
          door::append_cp437_utf8(out, u);
        } else {
          out.push_back(c);
        }
    }
  }
  return out;
}

// Puts html in as it stands, so callers must pass any name or other outside text through escape()
// first.
std::string cell(const char* css, const std::string& html) {
  return std::string("<td class=\"") + css + "\">" + html + "</td>";
}

// Only exactly one takes the singular; zero gives "0 players on 0 boards".
std::string counts(const Standings& s) {
  return thousands(s.players) + (s.players == 1 ? " player" : " players") + " on " +
         thousands(s.boards) + (s.boards == 1 ? " board" : " boards");
}

// A null s means there are no standings for that week; the table is still built, with one row
// saying so. id and caption go in unescaped, and league_html passes only literals for them.
std::string top_table(const char* id, const std::string& caption, const Standings* s,
                      const FtnAddress& board, bool shows_own) {
  std::string out = std::string("<table id=\"") + id + "\"><caption>" + caption +
                    "</caption><thead><tr><th>Rank</th><th>Name</th><th>BBS</th>"
                    "<th class=\"money\">Net worth</th></tr></thead><tbody>\n";
  if (s != nullptr) {
    for (const RankedPlayer& p : s->top) {
      // Own players are told by their board's address, not by the BBS name, which two boards could
      // share.
      out += shows_own && p.board == board ? "<tr class=\"own\">" : "<tr>";
      out += cell("rank", std::to_string(p.rank)) + cell("name", escape(p.name)) +
             cell("bbs", escape(p.bbs_name)) + cell("money", escape(money_text(p.cents))) +
             "</tr>\n";
    }
  }
  if (s == nullptr || s->top.empty()) {
    out += "<tr><td colspan=\"4\">No scores have come in yet.</td></tr>\n";
  }
  return out + "</tbody></table>\n";
}

// No standings and standings without own players read the same to the visitor, so both give the
// one sentence and no table.
std::string own_table(const LeagueFile& f, const Standings* s) {
  std::string out = "<h2>Players of " + escape(f.bbs_name) + "</h2>\n";
  if (s == nullptr || s->own.empty()) {
    return out + "<p>None of this board's players is ranked yet this week.</p>\n";
  }
  out +=
      "<table id=\"own\"><thead><tr><th>Rank</th><th>Name</th><th class=\"money\">Net worth"
      "</th></tr></thead><tbody>\n";
  for (std::size_t k = 0; k < s->own.size() && k < kPageOwnRows; ++k) {
    const OwnRank& o = s->own[k];
    out += "<tr class=\"own\">" + cell("rank", std::to_string(o.rank)) +
           cell("name", escape(o.name)) + cell("money", escape(money_text(o.cents))) + "</tr>\n";
  }
  out += "</tbody></table>\n";
  // With 250 own players the table stops after 100 rows and this line says "and 150 more."
  if (s->own.size() > kPageOwnRows) {
    out += "<p>and " + thousands(s->own.size() - kPageOwnRows) + " more.</p>\n";
  }
  return out;
}

// Every finished week before last week, newest first: its winner and its counts.
std::string past_table(const LeagueFile& f, const LeagueWeek& now) {
  // This is last week's index, and weeks from it on are skipped because league_html shows last
  // week in its own section. With now at index 10, weeks 9 and 10 are left out and 8 and older are
  // listed, in the order f.weeks holds them.
  const std::int64_t before = week_index(now) - 1;
  std::string rows;
  for (const Standings& s : f.weeks) {
    if (week_index(s.week) >= before) {
      continue;
    }
    rows += "<tr><td class=\"rank\">" + format_week(s.week) + "</td>";
    if (s.top.empty()) {
      // Spans the name, BBS and money columns, so that the row still fills the five columns of the
      // heading with its week and counts.
      rows += "<td colspan=\"3\">Nobody played.</td>";
    } else {
      // Takes the first entry as the winner, so top must be in rank order.
      const RankedPlayer& w = s.top.front();
      rows += cell("name", escape(w.name)) + cell("bbs", escape(w.bbs_name)) +
              cell("money", escape(money_text(w.cents)));
    }
    rows += cell("count", counts(s)) + "</tr>\n";
  }
  // Without this a league in its first weeks would show a heading over an empty table.
  if (rows.empty()) {
    return "";
  }
  return "<h2>Past weeks</h2>\n<table id=\"past\"><thead><tr><th>Week of</th><th>Winner</th>"
         "<th>BBS</th><th class=\"money\">Net worth</th><th>Players</th></tr></thead><tbody>\n" +
         rows + "</tbody></table>\n";
}

}  // namespace

// Puts the page together from top to bottom: this week's counts and top table, the board's own
// players if shows_own, last week, then older weeks. The helpers return finished HTML, so nothing
// here escapes their results again; title is escaped once and used in both the head and the body.
std::string league_html(const LeagueFile& f, const LeagueWeek& now, bool shows_own) {
  const std::string title = escape(f.league) + " league, the week of " + format_week(now);
  const Standings* current = f.week(now);
  // Going through the week index leaves the crossing of a month or year to the week functions.
  const LeagueWeek last_week = week_from_index(week_index(now) - 1);
  const Standings* last = f.week(last_week);
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>" +
      title + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n";
  out += "<h1>Trottarine Horse Racing</h1>\n<p class=\"week\">" + title + "</p>\n";
  out += R"(<p class="count" id="count">)" +
         (current != nullptr ? counts(*current) : std::string("No scores yet this week")) +
         "</p>\n";
  out += top_table("top", "The top ten", current, f.board, shows_own);
  if (shows_own) {
    out += own_table(f, current);
  }
  // Last week's section is left out when its standings are not held, whereas this week's table
  // appears even when empty.
  if (last != nullptr) {
    out += "<h2>Last week</h2>\n<p class=\"count\">The week of " + format_week(last_week) + ": " +
           counts(*last) + "</p>\n";
    out += top_table("last", "Last week's winners", last, f.board, shows_own);
  }
  out += past_table(f, now);
  // The time comes from this week's standings if there are any, otherwise from last week's. Zero
  // means no time is known, and the line is then left out.
  const std::int64_t updated = current != nullptr ? current->updated_s
                               : last != nullptr  ? last->updated_s
                                                  : 0;
  if (updated != 0) {
    out += "<p class=\"updated\">Updated " + format_utc(updated) + " UTC</p>\n";
  }
  return out + "</body>\n</html>\n";
}

}  // namespace league
