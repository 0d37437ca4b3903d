// The league bulletins for the BBS: league.asc (plain text) and league.ans (ANSI colours), the top
// ten of the week with rank, name, BBS name and net worth, in the manner of the door's own
// high-roller bulletins. Lines end in CR LF.
#pragma once

#include <cstdint>
#include <string>

#include "league_dat.h"

namespace league {

std::string money_text(std::int64_t cents);  // "$1,234.56", as the door shows money
std::string league_asc(const Standings& standings);
std::string league_ans(const Standings& standings);

}  // namespace league
