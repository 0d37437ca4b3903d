// Choosing the caller's line at session open: local, or the line the BBS's drop file names, with
// the checks that refuse a line the game cannot use before any session exists.
#pragma once

#include <memory>
#include <string>

#include "config.h"
#include "door.h"

namespace door {

class Transport;

// Where the caller's line is chosen: local when od_force_local is set, else from the BBS's drop
// file, which also fills od_control's caller fields. Returns the transport for that line; a drop
// file that cannot be found or used ends the program with one clear message.
std::unique_ptr<Transport> open_caller_line();

// Whether an inherited socket carries raw telnet: door.cfg's Telnet setting, or by the BBS (a
// Synchronet socket door gets an already clean socket).
bool socket_has_telnet(TelnetMode mode, const std::string& bbs_id);

// Why a local console of that size cannot show the game (fewer than 80 columns or 24 rows), or ""
// when it can or its size is not known (0).
std::string local_screen_problem(int columns, int rows);

// Why the drop file's line cannot be used, or "" when it can: a socket handle must be an open
// socket, a serial handle an open descriptor.
std::string check_line_handle(ODLine line, int handle);

}  // namespace door
