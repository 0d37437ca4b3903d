// A Transport is the caller's line: the local console, the BBS's standard input and output, an
// inherited socket or a serial line, or a scripted caller in tests. The session owns exactly one.
// Reads never block; waiting is done in wait_input, which is where the program really sleeps
// (poll), so input wakes it at once. Every write is checked: when the line is gone, has_carrier()
// turns false and the session ends itself the way od_exit does. Each line is made by the
// transport_*.h of its kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace door {

class Transport {
 public:
  virtual ~Transport() = default;

  // Waits until input can be read, the line drops, or timeout_ms passes (0: just looks; negative:
  // no limit). Returns true when read_some has bytes or the carrier is gone. Signals cut it short.
  virtual bool wait_input(std::int64_t timeout_ms) = 0;
  // Reads up to size bytes that are already there; 0 when none. EOF or an error drops the carrier.
  virtual std::size_t read_some(std::uint8_t* buffer, std::size_t size) = 0;
  // Sends all the bytes (waiting for the line if it is slow); false, and carrier dropped, on
  // failure.
  virtual bool write_all(std::string_view bytes) = 0;
  virtual bool has_carrier() const = 0;
  // Puts the terminal or line back as it was found. Called on every way out; safe to call twice.
  virtual void restore() {}
  // True when this is the sysop's own console (then the locale decides the character set).
  virtual bool is_local_console() const { return false; }
  // True when the local console's locale uses UTF-8.
  virtual bool is_utf8_console() const { return false; }
  // The terminal's height in rows when the line can tell (a terminal's window size), else 0.
  virtual int screen_rows() const { return 0; }
};

}  // namespace door
