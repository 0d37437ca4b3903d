// The BBS side of opening a session: the caller's line from the drop file, and the transports for
// it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dropfile.h"
#include "transport.h"

namespace door {

std::unique_ptr<Transport> make_stdio_line();
// Puts a terminal the caller's line made raw back as it was (async-signal-safe).
void restore_line_after_signal();  // standard input and output
std::unique_ptr<Transport> make_serial_line(int fd, std::int32_t locked_bps);  // DOOR32.SYS type 1
std::unique_ptr<Transport> make_socket_line(int fd, bool has_telnet);          // DOOR32.SYS type 2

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
