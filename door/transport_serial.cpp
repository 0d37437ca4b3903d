// The caller on a serial line the BBS handed over (DOOR32.SYS comm type 1): the descriptor is used
// both ways; a terminal device is made raw, at the LockedBPS speed when door.cfg gives one.
#include "transport_serial.h"

#include <termios.h>

#include <memory>

#include "transport_stdio.h"

namespace door {

std::unique_ptr<Transport> make_serial_line(int fd, std::int32_t locked_bps) {
  auto line = std::make_unique<FdLine>(fd, fd, true);
  struct termios settings {};
  if (locked_bps > 0 && tcgetattr(fd, &settings) == 0) {
    const speed_t speed = locked_bps >= 115200  ? B115200
                          : locked_bps >= 57600 ? B57600
                          : locked_bps >= 38400 ? B38400
                          : locked_bps >= 19200 ? B19200
                          : locked_bps >= 9600  ? B9600
                                                : B2400;
    cfsetispeed(&settings, speed);
    cfsetospeed(&settings, speed);
    tcsetattr(fd, TCSANOW, &settings);
  }
  return line;
}

}  // namespace door
