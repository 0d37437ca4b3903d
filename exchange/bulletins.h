// The league bulletins for the BBS: league.asc (plain text) and league.ans (ANSI colours), in the
// manner of the door's own high-roller bulletins: this week's top ten with rank, name, BBS name and
// net worth, then, under "Last week", the finished week's final top ten. Names are shown whole: a
// long one pushes the rest of its line to the right. Lines end in CR LF.
#pragma once

#include <cstdint>
#include <string>

#include "league_dat.h"

namespace league {

std::string money_text(std::int64_t cents);  // "$1,234.56", as the door shows money
// now: the board's current week.
std::string league_asc(const LeagueFile& file, const LeagueWeek& now);
std::string league_ans(const LeagueFile& file, const LeagueWeek& now);

}  // namespace league
