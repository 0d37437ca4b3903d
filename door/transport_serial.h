// The caller on a serial line the BBS handed over (DOOR32.SYS comm type 1).
#pragma once

#include <cstdint>
#include <memory>

#include "transport.h"

namespace door {

// The line on descriptor fd, both ways; a terminal device is made raw, at locked_bps when it is
// above 0.
std::unique_ptr<Transport> make_serial_line(int fd, std::int32_t locked_bps);

}  // namespace door
