// Writing and reading league.dat. The reader is strict: every line must be the expected keyword
// with the expected number of fields, numbers must be plain decimals in range, and the End line
// must count what came before it.
#include "league_dat.h"

#include <charconv>

#include "league_text.h"

namespace league {

namespace {

constexpr char kFirstLine[] = "Trottarine league standings 1";

// Tabs go between fields only: {"End", "10", "2"} becomes "End\t10\t2\n", and a single field gets
// no tab.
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

// Walks the text without copying it: fields are views into the text, and each next() replaces
// them, so a value that must last is copied out first. line is what parse_league_dat names in its
// error.
struct LineReader {
  std::string_view text;
  int line = 0;
  std::vector<std::string_view> fields;

  // The next line split at tabs; false at the end of the text.
  bool next() {
    if (text.empty()) {
      return false;
    }
    ++line;
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      return false;  // every line ends in a line feed; a last line without one was cut off
    }
    std::string_view rest = text.substr(0, end);
    text.remove_prefix(end + 1);
    fields.clear();
    for (std::size_t tab; (tab = rest.find('\t')) != std::string_view::npos;) {
      fields.push_back(rest.substr(0, tab));
      rest.remove_prefix(tab + 1);
    }
    // Whatever follows the last tab is a field too, even when empty, so fields[0] exists after
    // every successful next(). A blank line gives one empty field.
    fields.push_back(rest);
    return true;
  }
  // The line is consumed even when it does not match, so this suits only places where one keyword
  // can stand.
  bool is(const char* keyword, std::size_t count) {
    return next() && fields.size() == count && fields[0] == keyword;
  }
};

template <typename T>
bool to_number(std::string_view text, T* out) {
  // from_chars takes no leading blank or plus sign and fails on a value too large for T. Checking
  // that ptr reached the end refuses trailing text such as "12x".
  const auto [ptr, error] = std::from_chars(text.data(), text.data() + text.size(), *out);
  return error == std::errc() && ptr == text.data() + text.size() && !text.empty();
}

template <typename T>
bool number_line(LineReader& r, const char* keyword, T* out) {
  return r.is(keyword, 2) && to_number(r.fields[1], out);
}

// Each check consumes a line and the first failure stops the rest, so the order of the checks is
// the order of lines in the file and must match format_league_dat.
bool read_header(LineReader& r, Standings& s) {
  if (!r.next() || r.fields.size() != 1 || r.fields[0] != kFirstLine || !r.is("League", 2)) {
    return false;
  }
  s.league = std::string(r.fields[1]);
  if (!r.is("Week", 2)) {
    return false;
  }
  const auto week = parse_week(r.fields[1]);
  if (!week || !number_line(r, "Sequence", &s.sequence) ||
      !number_line(r, "Updated", &s.updated_s) || !r.is("Board", 3)) {
    return false;
  }
  const auto board = parse_address(r.fields[1]);
  if (!board) {
    return false;
  }
  s.week = *week;
  s.board = *board;
  s.bbs_name = std::string(r.fields[2]);
  return number_line(r, "Boards", &s.boards) && number_line(r, "Players", &s.players);
}

bool read_top(const LineReader& r, Standings& s) {
  RankedPlayer p;
  std::optional<FtnAddress> board;
  // Six fields, as in "Top\t1\t2500\t21:1/100\tSome BBS\tAnn": keyword, rank, cents, address, BBS
  // name and player.
  if (r.fields.size() != 6 || !to_number(r.fields[1], &p.rank) ||
      !to_number(r.fields[2], &p.cents) || !(board = parse_address(r.fields[3]))) {
    return false;
  }
  p.board = *board;
  p.bbs_name = std::string(r.fields[4]);
  p.name = std::string(r.fields[5]);
  s.top.push_back(std::move(p));
  return true;
}

bool read_own(const LineReader& r, Standings& s) {
  OwnRank o;
  if (r.fields.size() != 4 || !to_number(r.fields[1], &o.rank) ||
      !to_number(r.fields[2], &o.cents)) {
    return false;
  }
  o.name = std::string(r.fields[3]);
  s.own.push_back(std::move(o));
  return true;
}

// The Top and Own lines, then End with their counts; true when the file ends right after it.
bool read_lists(LineReader& r, Standings& s) {
  while (r.next()) {
    const std::string_view keyword = r.fields[0];
    // A Top line after the first Own line, or one beyond kTopCount, falls through to the last
    // branch, where it fails for not being End.
    if (keyword == "Top" && s.own.empty() && s.top.size() < kTopCount) {
      if (!read_top(r, s)) {
        return false;
      }
    } else if (keyword == "Own") {
      if (!read_own(r, s)) {
        return false;
      }
    } else {
      std::size_t tops = 0;
      std::size_t owns = 0;
      // Both counts must match the lines read, and no text may follow. With 10 Top and 2 Own lines
      // only "End\t10\t2" passes.
      return keyword == "End" && r.fields.size() == 3 && to_number(r.fields[1], &tops) &&
             to_number(r.fields[2], &owns) && tops == s.top.size() && owns == s.own.size() &&
             r.text.empty();
    }
  }
  // The text ran out before an End line, so the file was cut short.
  return false;
}

}  // namespace

// The reader splits at tabs and line feeds, so one inside a name would shift the fields; names go
// through printable before they are joined.
std::string format_league_dat(const Standings& s) {
  std::string out;
  add_line(out, {kFirstLine});
  add_line(out, {"League", printable(s.league)});
  add_line(out, {"Week", format_week(s.week)});
  // Uses to_string directly because num would first convert the sequence to a signed 64-bit value.
  add_line(out, {"Sequence", std::to_string(s.sequence)});
  add_line(out, {"Updated", num(s.updated_s)});
  add_line(out, {"Board", format_address(s.board), printable(s.bbs_name)});
  add_line(out, {"Boards", num(s.boards)});
  add_line(out, {"Players", num(s.players)});
  for (const RankedPlayer& p : s.top) {
    add_line(out, {"Top", num(p.rank), num(p.cents), format_address(p.board), printable(p.bbs_name),
                   printable(p.name)});
  }
  for (const OwnRank& o : s.own) {
    add_line(out, {"Own", num(o.rank), num(o.cents), printable(o.name)});
  }
  add_line(out, {"End", num(static_cast<std::int64_t>(s.top.size())),
                 num(static_cast<std::int64_t>(s.own.size()))});
  return out;
}

std::optional<Standings> parse_league_dat(std::string_view text, std::string* error) {
  LineReader r;
  r.text = text;
  Standings s;
  // A failure anywhere drops all that was read so far, so a caller never gets partly filled
  // standings.
  if (!read_header(r, s) || !read_lists(r, s)) {
    if (error != nullptr) {
      *error = "line " + std::to_string(r.line) + " is not what league.dat holds there";
    }
    return std::nullopt;
  }
  return s;
}

// The match is exact, letter case included, and the first one wins. The pointer leads into
// standings.own and must not outlive it.
const OwnRank* find_own(const Standings& standings, std::string_view name) {
  for (const OwnRank& o : standings.own) {
    if (o.name == name) {
      return &o;
    }
  }
  return nullptr;
}

}  // namespace league
