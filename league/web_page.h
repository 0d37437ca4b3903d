// league.html: the week's standings as a static page for the board's web site. Self-contained (its
// style sheet inline, no script, no outside files), readable on a phone, in the colours of the
// PC text screen. On a node's page the board's own players stand out.
#pragma once

#include <string>

#include "league_dat.h"

namespace league {

inline constexpr std::size_t kPageOwnRows = 100;  // own players listed on a node's page

// shows_own: the page belongs to the board the standings were made for, whose players stand out.
std::string league_html(const Standings& standings, bool shows_own);

}  // namespace league
