// The caller on the BBS's standard input and output (a pseudo-terminal or a pipe), and the FdLine
// they share with the serial line and the socket. The BBS does telnet and echo; we only make a
// terminal raw, because a BBS's pseudo-terminal starts in cooked mode.
#include "transport_stdio.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace door {
namespace {

// The terminal made raw, kept where a fatal-signal handler can put it back.
struct termios g_saved;
volatile sig_atomic_t g_raw_fd = -1;

void restore_raw_terminal() {
  const int fd = g_raw_fd;
  if (fd >= 0) {
    tcsetattr(fd, TCSANOW, &g_saved);
    g_raw_fd = -1;
  }
}

extern "C" void restore_then_die(int sig) {
  restore_raw_terminal();
  signal(sig, SIG_DFL);
  raise(sig);
}

void make_raw(int fd) {
  if (g_raw_fd >= 0 || !isatty(fd) || tcgetattr(fd, &g_saved) != 0) {
    return;
  }
  struct termios raw = g_saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // A remote caller's Ctrl-C is a key like any other, never a signal to us.
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8 | CREAD;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &raw) == 0) {
    g_raw_fd = fd;
    for (const int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
      signal(sig, restore_then_die);
    }
  }
}

std::int64_t elapsed_ms(const struct timespec& since) {
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - since.tv_sec) * 1000 + (now.tv_nsec - since.tv_nsec) / 1000000;
}

}  // namespace

FdLine::FdLine(int in_fd, int out_fd, bool make_raw_mode) : in_fd_(in_fd), out_fd_(out_fd) {
  signal(SIGPIPE, SIG_IGN);  // a caller who is gone shows as EPIPE on write, never kills us
  if (make_raw_mode) {
    make_raw(in_fd);
  }
}

FdLine::~FdLine() {
  restore_raw_terminal();
}

void FdLine::restore() {
  restore_raw_terminal();
}

int FdLine::screen_rows() const {
  // A BBS's pseudo-terminal is sized to the caller's screen (Synchronet, ENiGMA), or to 80 by 24 or
  // 25 (Magicka, WWIV).
  struct winsize size {};
  if (!isatty(out_fd_) || ioctl(out_fd_, TIOCGWINSZ, &size) != 0) {
    return 0;
  }
  return size.ws_row;
}

bool FdLine::wait_input(std::int64_t timeout_ms) {
  if (!has_carrier_ || !pending_.empty()) {
    return true;
  }
  struct pollfd fd {
    in_fd_, POLLIN, 0
  };
  const int timeout =
      timeout_ms < 0 ? -1 : static_cast<int>(std::min<std::int64_t>(timeout_ms, 1 << 30));
  // POLLHUP and POLLERR count as input: the read that follows sees the end of the line.
  return poll(&fd, 1, timeout) > 0;  // a signal (EINTR) returns too, so the session sees it at once
}

ssize_t FdLine::read_fd(std::uint8_t* buffer, std::size_t size) {
  return ::read(in_fd_, buffer, size);
}

ssize_t FdLine::write_fd(const char* bytes, std::size_t size) {
  return ::write(out_fd_, bytes, size);
}

void FdLine::fill_pending() {
  struct pollfd fd {
    in_fd_, POLLIN, 0
  };
  if (poll(&fd, 1, 0) <= 0) {
    return;
  }
  std::uint8_t buffer[4096];
  const ssize_t n = read_fd(buffer, sizeof buffer);
  if (n > 0) {
    take_input(std::string_view(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n)),
               pending_);
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
    has_carrier_ = false;  // end of file, EIO on a hung-up terminal, ECONNRESET on a socket
  }
}

std::size_t FdLine::read_some(std::uint8_t* buffer, std::size_t size) {
  if (pending_.empty() && has_carrier_) {
    fill_pending();
  }
  const std::size_t n = std::min(size, pending_.size());
  std::copy_n(pending_.begin(), n, buffer);
  pending_.erase(0, n);
  return n;
}

bool FdLine::write_all(std::string_view bytes) {
  wire_.clear();
  put_output(bytes, wire_);
  return send_wire(wire_);
}

bool FdLine::send_wire(std::string_view wire) {
  struct timespec stalled_since {};
  clock_gettime(CLOCK_MONOTONIC, &stalled_since);
  std::size_t done = 0;
  while (has_carrier_ && done < wire.size()) {
    const ssize_t n = write_fd(wire.data() + done, wire.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      clock_gettime(CLOCK_MONOTONIC, &stalled_since);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (elapsed_ms(stalled_since) >= kWriteStallMs) {
        has_carrier_ = false;
      } else {
        struct pollfd fd {
          out_fd_, POLLOUT, 0
        };
        poll(&fd, 1, 1000);
      }
    } else {
      has_carrier_ = false;  // EPIPE, ECONNRESET, EIO: the caller is gone
    }
  }
  return has_carrier_;
}

void restore_line_after_signal() {
  restore_raw_terminal();
}

std::unique_ptr<Transport> make_stdio_line() {
  return std::make_unique<FdLine>(STDIN_FILENO, STDOUT_FILENO, true);
}

}  // namespace door
