// Writing and reading league.dat. The reader is strict: every line must be the expected keyword
// with the expected number of fields, numbers must be plain decimals in range, each Week line
// counts the Top and Own lines after it, and the End line counts the weeks and the members.
#include "league_dat.h"

#include <algorithm>
#include <charconv>

#include "league_text.h"

namespace league {

namespace {

// read_header compares the whole first line with this, so a file that starts differently is
// refused before any other line is read.
constexpr char kFirstLine[] = "Trottarine league standings 2";

// Tabs go between fields and not after the last: {"End", "1", "0"} becomes "End\t1\t0\n". Fields
// are not escaped, so a tab or line feed inside one would break the line's field count.
void add_line(std::string& out, std::initializer_list<std::string> fields) {
  bool first = true;
  for (const std::string& f : fields) {
    if (!first) {
      out.push_back('\t');
    }
    out += f;
    first = false;
  }
  out.push_back('\n');
}

std::string num(std::int64_t value) {
  return std::to_string(value);
}

// The fields are views into the text being parsed, and the next call of next() replaces them. The
// read functions therefore copy what they keep into strings before they move on.
struct LineReader {
  std::string_view text;
  int line = 0;
  std::vector<std::string_view> fields;

  // The next line split at tabs; false at the end of the text.
  bool next() {
    if (text.empty()) {
      return false;
    }
    // Counted before the check for a missing line feed, so the error message names the line that
    // was cut off.
    ++line;
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      return false;  // every line ends in a line feed; a last line without one was cut off
    }
    std::string_view rest = text.substr(0, end);
    text.remove_prefix(end + 1);
    fields.clear();
    // Empty fields are kept: "a\t\tb" gives three. After a true return there is at least one
    // field, which makes fields[0] valid even for a blank line.
    for (std::size_t tab; (tab = rest.find('\t')) != std::string_view::npos;) {
      fields.push_back(rest.substr(0, tab));
      rest.remove_prefix(tab + 1);
    }
    fields.push_back(rest);
    return true;
  }
  // This reads a new line before it tests it. A line that has already been read, like the Week
  // line in read_week, must be checked through fields directly.
  bool is(const char* keyword, std::size_t count) {
    return next() && fields.size() == count && fields[0] == keyword;
  }
};

template <typename T>
bool to_number(std::string_view text, T* out) {
  // from_chars takes no leading blank or plus sign and reports values too large for T, so
  // "4294967296" fails for a 32-bit rank. The check of ptr refuses trailing text such as "12x".
  const auto [ptr, error] = std::from_chars(text.data(), text.data() + text.size(), *out);
  return error == std::errc() && ptr == text.data() + text.size() && !text.empty();
}

bool read_header(LineReader& r, LeagueFile& f) {
  if (!r.next() || r.fields.size() != 1 || r.fields[0] != kFirstLine || !r.is("League", 2)) {
    return false;
  }
  f.league = std::string(r.fields[1]);
  if (!r.is("Board", 3)) {
    return false;
  }
  const auto board = parse_address(r.fields[1]);
  // A bad address leaves a default board behind, which does no harm because parse_league_dat drops
  // the whole file on false.
  f.board = board.value_or(FtnAddress{});
  f.bbs_name = std::string(r.fields[2]);
  return board.has_value();
}

bool read_top(LineReader& r, Standings& s) {
  RankedPlayer p;
  std::optional<FtnAddress> board;
  // The field count is tested first; the indexing after it depends on that.
  if (!r.is("Top", 6) || !to_number(r.fields[1], &p.rank) || !to_number(r.fields[2], &p.cents) ||
      !(board = parse_address(r.fields[3]))) {
    return false;
  }
  p.board = *board;
  p.bbs_name = std::string(r.fields[4]);
  p.name = std::string(r.fields[5]);
  s.top.push_back(std::move(p));
  return true;
}

bool read_own(LineReader& r, Standings& s) {
  OwnRank o;
  if (!r.is("Own", 4) || !to_number(r.fields[1], &o.rank) || !to_number(r.fields[2], &o.cents)) {
    return false;
  }
  o.name = std::string(r.fields[3]);
  s.own.push_back(std::move(o));
  return true;
}

// "Week DATE SEQUENCE UPDATED BOARDS PLAYERS TOPS OWNS", then its Top and Own lines.
bool read_week(LineReader& r, LeagueFile& f) {
  Standings s;
  std::size_t tops = 0;
  std::size_t owns = 0;
  // With a wrong field count week stays empty, and the condition below then stops before it
  // indexes the missing fields.
  const auto week = r.fields.size() == 8 ? parse_week(r.fields[1]) : std::nullopt;
  // Each week must be strictly older than the one before it, which also refuses a week listed
  // twice. tops is limited to kTopCount; owns has no such limit, but the loop stops at the first
  // line that is not an Own line.
  if (!week || !to_number(r.fields[2], &s.sequence) || !to_number(r.fields[3], &s.updated_s) ||
      !to_number(r.fields[4], &s.boards) || !to_number(r.fields[5], &s.players) ||
      !to_number(r.fields[6], &tops) || !to_number(r.fields[7], &owns) || tops > kTopCount ||
      (!f.weeks.empty() && !(*week < f.weeks.back().week))) {
    return false;
  }
  s.week = *week;
  for (std::size_t k = 0; k < tops; ++k) {
    if (!read_top(r, s)) {
      return false;
    }
  }
  for (std::size_t k = 0; k < owns; ++k) {
    if (!read_own(r, s)) {
      return false;
    }
  }
  // The file holds these three once, in its header, so they are copied into each week to make its
  // Standings complete.
  s.league = f.league;
  s.board = f.board;
  s.bbs_name = f.bbs_name;
  f.weeks.push_back(std::move(s));
  return true;
}

// The Week blocks and Member lines, then End with their counts; true when the file ends there.
bool read_blocks(LineReader& r, LeagueFile& f) {
  while (r.next()) {
    const std::string_view keyword = r.fields[0];
    // Weeks come before members: a Week line after the first Member line falls through to the last
    // branch and fails there, since it is not End.
    if (keyword == "Week" && f.members.empty()) {
      if (!read_week(r, f)) {
        return false;
      }
    } else if (keyword == "Member" && r.fields.size() == 3 && f.members.size() < kMaxMembers) {
      const auto address = parse_address(r.fields[1]);
      if (!address) {
        return false;
      }
      f.members.push_back({*address, std::string(r.fields[2])});
    } else {
      std::size_t weeks = 0;
      std::size_t members = 0;
      // The empty text at the end of this condition means that nothing may follow the End line,
      // not even a blank line.
      return keyword == "End" && r.fields.size() == 3 && to_number(r.fields[1], &weeks) &&
             to_number(r.fields[2], &members) && weeks == f.weeks.size() &&
             members == f.members.size() && r.text.empty();
    }
  }
  // The text ran out, or its last line was cut off, before an End line came.
  return false;
}

}  // namespace

const Standings* LeagueFile::week(const LeagueWeek& wanted) const {
  for (const Standings& s : weeks) {
    if (s.week == wanted) {
      return &s;
    }
  }
  return nullptr;
}

// The lines must come in the order that read_header and read_blocks expect. A week's own members
// list is not written; only the file's list is.
std::string format_league_dat(const LeagueFile& f) {
  std::string out;
  add_line(out, {kFirstLine});
  add_line(out, {"League", printable(f.league)});
  add_line(out, {"Board", format_address(f.board), printable(f.bbs_name)});
  for (const Standings& s : f.weeks) {
    add_line(out, {"Week", format_week(s.week), std::to_string(s.sequence), num(s.updated_s),
                   num(s.boards), num(s.players), num(static_cast<std::int64_t>(s.top.size())),
                   num(static_cast<std::int64_t>(s.own.size()))});
    for (const RankedPlayer& p : s.top) {
      add_line(out, {"Top", num(p.rank), num(p.cents), format_address(p.board),
                     printable(p.bbs_name), printable(p.name)});
    }
    for (const OwnRank& o : s.own) {
      add_line(out, {"Own", num(o.rank), num(o.cents), printable(o.name)});
    }
  }
  for (const MemberBoard& m : f.members) {
    add_line(out, {"Member", format_address(m.address), printable(m.bbs_name)});
  }
  add_line(out, {"End", num(static_cast<std::int64_t>(f.weeks.size())),
                 num(static_cast<std::int64_t>(f.members.size()))});
  return out;
}

std::optional<LeagueFile> parse_league_dat(std::string_view text, std::string* error) {
  LineReader r;
  r.text = text;
  LeagueFile f;
  if (!read_header(r, f) || !read_blocks(r, f)) {
    if (error != nullptr) {
      *error = "line " + std::to_string(r.line) + " is not what league.dat holds there";
    }
    return std::nullopt;
  }
  return f;
}

void install_week(LeagueFile& file, Standings standings, const LeagueWeek& now) {
  file.league = standings.league;
  file.board = standings.board;
  file.bbs_name = standings.bbs_name;
  // Standings that carry no member list leave the list already held in place.
  if (!standings.members.empty() || file.members.empty()) {
    file.members = standings.members;
  }
  standings.members.clear();
  // This has to run before the move below, because the lambda still reads standings.week.
  std::erase_if(file.weeks, [&](const Standings& s) { return s.week == standings.week; });
  file.weeks.push_back(std::move(standings));
  // Newest first is also the order read_week insists on, so an unsorted file would be refused when
  // read back.
  std::sort(file.weeks.begin(), file.weeks.end(),
            [](const Standings& a, const Standings& b) { return b.week < a.week; });
  // If now has index 100, last_week is 99 and weeks below 47 go. That leaves 47 to 98, the 52 of
  // history, then 99 and anything newer; the own ranks are cleared for those below 99.
  const std::int64_t last_week = week_index(now) - 1;
  std::erase_if(file.weeks,
                [&](const Standings& s) { return week_index(s.week) < last_week - kHistoryWeeks; });
  for (Standings& s : file.weeks) {
    if (week_index(s.week) < last_week) {
      s.own.clear();
    }
  }
}

// The pointer goes into standings.own and is good only while that vector stays as it is.
const OwnRank* find_own(const Standings& standings, std::string_view name) {
  for (const OwnRank& o : standings.own) {
    if (o.name == name) {
      return &o;
    }
  }
  return nullptr;
}

}  // namespace league
