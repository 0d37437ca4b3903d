// The caller on an inherited TCP socket (DOOR32.SYS comm type 2).
#pragma once

#include <memory>

#include "transport.h"

namespace door {

// The line on socket fd; with has_telnet its input goes through the telnet filter and 0xFF is
// doubled on output, without it bytes pass unchanged.
std::unique_ptr<Transport> make_socket_line(int fd, bool has_telnet);

}  // namespace door
