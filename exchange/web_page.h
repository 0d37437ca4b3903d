// league.html: the league's standings as a static page for the board's web site: this week's top
// ten, last week's winners and the winners of every past week league.dat keeps. Self-contained
// (its style sheet inline, no script, no outside files), readable on a phone, in the colours of
// the PC text screen. On a board's page its own players stand out.
#pragma once

#include <string>

#include "league_dat.h"

namespace league {

inline constexpr std::size_t kPageOwnRows = 100;  // own players listed on a node's page

// now: the board's current week. shows_own: the page belongs to the board the standings were made
// for, whose players stand out.
std::string league_html(const LeagueFile& file, const LeagueWeek& now, bool shows_own);

}  // namespace league
