// Appends whole lines through the league's file layer (O_APPEND, no link followed), so lines of two
// runs never interleave within a line.
#include "league_log.h"

#include <string>

#include "league_io.h"
#include "league_text.h"
#include "league_week.h"

namespace league {

namespace {

// One field: printable, blanks turned to '_', "-" when empty.
std::string field(std::string_view text) {
  std::string out = printable(text);
  for (char& c : out) {
    if (c == ' ') {
      c = '_';
    }
  }
  return out.empty() ? "-" : out;
}

}  // namespace

void LeagueLog::write(std::int64_t at_s, std::string_view file, std::string_view sender,
                      std::string_view what) const {
  const std::string line =
      format_utc(at_s) + " " + field(file) + " " + field(sender) + " " + printable(what) + "\n";
  append_line(path_, line);
}

}  // namespace league
