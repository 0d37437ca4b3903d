// The local console: standard input and output of the sysop's terminal. Input is switched to raw
// mode (no echo, no line editing, no CR/NL mapping, 8-bit) and output post-processing is turned
// off; Ctrl-C still raises SIGINT, which ends the session through the exit path. The saved settings
// are kept where a signal handler can reach them, so that a crash also leaves the terminal sane.
#include "transport_local.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace door {
namespace {

struct termios saved_termios;
volatile sig_atomic_t has_saved_termios = 0;

extern "C" void on_fatal_signal(int sig) {
  restore_console_after_signal();
  signal(sig, SIG_DFL);
  raise(sig);
}

bool locale_says_utf8() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == 0) {
      continue;
    }
    std::string text(value);
    for (char& c : text) {
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text.find("utf-8") != std::string::npos || text.find("utf8") != std::string::npos;
  }
  return false;
}

class LocalConsole final : public Transport {
 public:
  LocalConsole() : is_utf8_(locale_says_utf8()) { enter_raw_mode(); }
  ~LocalConsole() override { restore(); }

  bool wait_input(std::int64_t timeout_ms) override {
    if (!has_carrier_) {
      return true;
    }
    struct pollfd fd {
      STDIN_FILENO, POLLIN, 0
    };
    const int timeout = timeout_ms < 0 ? -1 : static_cast<int>(timeout_ms);
    const int n = poll(&fd, 1, timeout);
    return n > 0;  // EINTR (a signal) returns too, so the session looks at it at once
  }

  std::size_t read_some(std::uint8_t* buffer, std::size_t size) override {
    if (!has_carrier_) {
      return 0;
    }
    struct pollfd fd {
      STDIN_FILENO, POLLIN, 0
    };
    if (poll(&fd, 1, 0) <= 0) {
      return 0;
    }
    const ssize_t n = ::read(STDIN_FILENO, buffer, size);
    if (n > 0) {
      return static_cast<std::size_t>(n);
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      return 0;
    }
    has_carrier_ = false;  // end of input, or the terminal went away (EIO)
    return 0;
  }

  bool write_all(std::string_view bytes) override {
    std::size_t done = 0;
    while (has_carrier_ && done < bytes.size()) {
      const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && errno == EAGAIN) {
        struct pollfd fd {
          STDOUT_FILENO, POLLOUT, 0
        };
        poll(&fd, 1, static_cast<int>(kWriteWaitMs));
      } else {
        has_carrier_ = false;  // EPIPE, EIO: the console is gone
      }
    }
    return has_carrier_;
  }

  bool has_carrier() const override { return has_carrier_; }
  void restore() override { restore_console_after_signal(); }
  bool is_local_console() const override { return true; }
  bool is_utf8_console() const override { return is_utf8_; }
  int screen_rows() const override {
    struct winsize size {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) {
      return 0;
    }
    return size.ws_row;
  }

 private:
  static constexpr long kWriteWaitMs = 1000;

  void enter_raw_mode() {
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_termios) != 0) {
      return;
    }
    has_saved_termios = 1;
    struct termios raw = saved_termios;
    raw.c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    raw.c_lflag |= ISIG;  // Ctrl-C ends the session cleanly; suspend and quit keys are off
    raw.c_cc[VSUSP] = _POSIX_VDISABLE;
    raw.c_cc[VQUIT] = _POSIX_VDISABLE;
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    for (const int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
      signal(sig, on_fatal_signal);
    }
  }

  bool is_utf8_;
  bool has_carrier_ = true;
};

class StartupLine final : public Transport {
 public:
  bool wait_input(std::int64_t timeout_ms) override {
    poll(nullptr, 0, timeout_ms < 0 ? -1 : static_cast<int>(timeout_ms));
    return false;
  }
  std::size_t read_some(std::uint8_t*, std::size_t) override { return 0; }
  bool write_all(std::string_view bytes) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(STDERR_FILENO, bytes.data() + done, bytes.size() - done);
      if (n <= 0 && errno != EINTR) {
        break;
      }
      if (n > 0) {
        done += static_cast<std::size_t>(n);
      }
    }
    return true;
  }
  bool has_carrier() const override { return true; }
};

class NoCallerLine final : public Transport {
 public:
  bool wait_input(std::int64_t timeout_ms) override {
    // Never for ever: there is nothing to wait for, so a wait without limit is a long sleep.
    poll(nullptr, 0, timeout_ms < 0 ? 1000 : static_cast<int>(timeout_ms));
    return false;
  }
  std::size_t read_some(std::uint8_t*, std::size_t) override { return 0; }
  bool write_all(std::string_view) override { return true; }
  bool has_carrier() const override { return true; }
};

}  // namespace

std::unique_ptr<Transport> make_no_caller_line() {
  return std::make_unique<NoCallerLine>();
}

std::unique_ptr<Transport> make_startup_line() {
  return std::make_unique<StartupLine>();
}

void restore_console_after_signal() {
  if (has_saved_termios != 0) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
    has_saved_termios = 0;
  }
}

std::unique_ptr<Transport> make_local_console() {
  return std::make_unique<LocalConsole>();
}

}  // namespace door
