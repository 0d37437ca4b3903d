// The caller on the BBS's standard input and output, and FdLine under it: the caller's line on
// inherited file descriptors, which the serial line and the socket build on too. Reads never block;
// when the descriptor is a terminal it is switched to raw mode (no echo, no line editing, no signal
// keys, no CR/NL mapping, 8-bit) and put back by restore(), which every way out calls, fatal
// signals included. End of input or a failed write drops the carrier.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "transport.h"

namespace door {

class FdLine : public Transport {
 public:
  FdLine(int in_fd, int out_fd, bool make_raw);
  ~FdLine() override;
  FdLine(const FdLine&) = delete;
  FdLine& operator=(const FdLine&) = delete;

  bool wait_input(std::int64_t timeout_ms) override;
  std::size_t read_some(std::uint8_t* buffer, std::size_t size) override;
  bool write_all(std::string_view bytes) override;
  bool has_carrier() const override { return has_carrier_; }
  void restore() override;
  int screen_rows() const override;  // the terminal's window height when the line is one, else 0

 protected:
  // The bytes received are turned into the caller's data here (a socket with telnet filters them).
  virtual void take_input(std::string_view bytes, std::string& data) { data.append(bytes); }
  // What our output becomes on the wire.
  virtual void put_output(std::string_view bytes, std::string& wire) { wire.append(bytes); }
  virtual ssize_t read_fd(std::uint8_t* buffer, std::size_t size);
  virtual ssize_t write_fd(const char* bytes, std::size_t size);
  // Sends bytes already in wire form; used for telnet answers too.
  bool send_wire(std::string_view wire);
  void drop_carrier() { has_carrier_ = false; }

  // A line that takes this long to accept more output is taken as gone.
  static constexpr std::int64_t kWriteStallMs = 60000;

 private:
  void fill_pending();

  int in_fd_;
  int out_fd_;
  bool has_carrier_ = true;
  std::string pending_;  // caller's data read but not yet handed out
  std::string wire_;
};

std::unique_ptr<Transport> make_stdio_line();  // the BBS's standard input and output, made raw
// Puts a terminal the caller's line made raw back as it was (async-signal-safe).
void restore_line_after_signal();

}  // namespace door
