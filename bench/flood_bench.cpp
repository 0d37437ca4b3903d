// A flood of input on the race screen, against the real tt_dos on a telnet socket as a BBS starts
// it (DOOR32.SYS), under /usr/bin/time -v. The caller reaches the race screen, sends a flood of
// keys as fast as the line takes them, then, a quarter of a second after the flood's end, Q and a
// quarter of a second later Y. Figures: the time from the flood's end to the closing screen, and
// the door's peak resident size, for a session without a flood and with one. Usage:
// bench_flood [megabytes, default 10] [pattern, default "x"]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "door/screen.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kQuitWaitMs = 120000;  // longer than this counts as "never"

double ms_since(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The caller's end of the line: a telnet client that strips the door's telnet commands and draws
// the rest on a screen model, to read texts back.
class Caller {
 public:
  explicit Caller(int fd) : fd_(fd) {
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
    const char hello[] = {'\xff', '\xfb', 31, '\xff', '\xfa', 31, 0, 80, 0, 25, '\xff', '\xf0'};
    send_all(std::string_view(hello, sizeof hello));
  }
  bool is_open() const { return fd_ >= 0; }
  // Reads what the door sent for up to ms milliseconds; false once the door has closed the line.
  bool pump(int ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (fd_ >= 0) {
      const int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count());
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, left > 0 ? left : 0) <= 0) {
        return true;
      }
      read_some();
    }
    return false;
  }
  // Sends bytes, reading the door's output whenever the line is full so that neither side stalls.
  void send_all(std::string_view bytes) {
    while (!bytes.empty() && fd_ >= 0) {
      const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(n));
        continue;
      }
      pollfd p{fd_, POLLIN | POLLOUT, 0};
      poll(&p, 1, 100);
      if ((p.revents & (POLLIN | POLLHUP)) != 0) {
        read_some();
      }
    }
  }
  std::string dump() const {
    std::string text;
    for (int row = 0; row < door::kScreenRows; ++row) {
      for (int col = 0; col < door::kScreenCols; ++col) {
        const auto ch = screen_.at(row, col).ch;
        text.push_back(ch >= 32 && ch < 127 ? static_cast<char>(ch) : '.');
      }
      text.push_back('\n');
    }
    return text;
  }
  bool shows(std::string_view text) const {
    for (int row = 0; row < door::kScreenRows; ++row) {
      std::string line;
      for (int col = 0; col < door::kScreenCols; ++col) {
        line.push_back(static_cast<char>(screen_.at(row, col).ch));
      }
      if (line.find(text) != std::string::npos) {
        return true;
      }
    }
    return false;
  }

 private:
  void read_some() {
    char buffer[65536];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
      close(fd_);
      fd_ = -1;
      return;
    }
    std::string data;
    for (ssize_t i = 0; i < n; ++i) {
      take_byte(static_cast<unsigned char>(buffer[i]), data);
    }
    screen_.write(data);
  }

  // Telnet commands: IAC IAC is a data byte, IAC SB ... IAC SE and IAC WILL/WONT/DO/DONT x are
  // dropped.
  void take_byte(unsigned char b, std::string& data) {
    switch (telnet_) {
      case Telnet::Data:
        if (b == 0xFF) {
          telnet_ = Telnet::Iac;
        } else {
          data.push_back(static_cast<char>(b));
        }
        break;
      case Telnet::Iac:
        if (b == 0xFF) {
          data.push_back(static_cast<char>(b));
        }
        telnet_ =
            b == 0xFA ? Telnet::Sub : (b >= 0xFB && b != 0xFF ? Telnet::Option : Telnet::Data);
        break;
      case Telnet::Option:
        telnet_ = Telnet::Data;
        break;
      case Telnet::Sub:
        telnet_ = b == 0xFF ? Telnet::SubIac : Telnet::Sub;
        break;
      case Telnet::SubIac:
        telnet_ = b == 0xF0 ? Telnet::Data : Telnet::Sub;
        break;
    }
  }

  enum class Telnet { Data, Iac, Option, Sub, SubIac };
  int fd_;
  Telnet telnet_ = Telnet::Data;
  door::Screen screen_;
};

struct Figures {
  double quit_ms = -1;  // from the flood's end to the closing screen; -1 when it never came
  long peak_rss_kb = -1;
  bool reached_race_screen = false;
};

// Answers the title and help screens until the race screen stands with no window over it.
bool reach_race_screen(Caller& caller) {
  const auto start = Clock::now();
  auto settled = Clock::now();
  while (ms_since(start) < 30000 && caller.pump(150)) {
    const bool on_race_screen =
        caller.shows("To Post Time") && caller.shows("MAIN MENU") && !caller.shows("ress Any Key");
    if (!on_race_screen) {
      caller.send_all(" ");
      settled = Clock::now();
    } else if (ms_since(settled) > 3000) {  // the lineup alone takes 12 slices to list
      return true;
    }
  }
  return false;
}

long peak_rss_kb(const fs::path& time_report) {
  std::ifstream in(time_report);
  std::string line;
  while (std::getline(in, line)) {
    const auto at = line.find("Maximum resident set size (kbytes):");
    if (at != std::string::npos) {
      return std::atol(line.c_str() + at + 36);
    }
  }
  return -1;
}

Figures run_session(const fs::path& dir, std::size_t flood_bytes, const std::string& pattern) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) {
    std::perror("socketpair");
    std::exit(1);
  }
  fs::remove(dir / "player.dat");
  fs::remove_all(dir / "temp");
  const fs::path drop = dir / "DOOR32.SYS";
  write_file(drop, "2\n" + std::to_string(pair[1]) +
                       "\n38400\nBench BBS\n1\nFlood Caller\nFlood Caller\n50\n60\n1\n1\n");
  const fs::path report = dir / "time.txt";
  const pid_t pid = fork();
  if (pid == 0) {
    close(pair[0]);
    if (chdir(dir.c_str()) != 0) {
      _exit(120);
    }
    setenv("BBS", drop.c_str(), 1);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execl("/usr/bin/time", "time", "-v", "-o", report.c_str(), TROTT_TT_DOS, "door.cfg",
          static_cast<char*>(nullptr));
    _exit(121);
  }
  close(pair[1]);
  Caller caller(pair[0]);
  Figures figures;
  figures.reached_race_screen = reach_race_screen(caller);
  if (figures.reached_race_screen) {
    std::string chunk;
    while (chunk.size() < 65536) {
      chunk += pattern;
    }
    for (std::size_t sent = 0; sent < flood_bytes; sent += chunk.size()) {
      caller.send_all(std::string_view(chunk).substr(0, flood_bytes - sent));
    }
    const auto flood_end = Clock::now();
    caller.pump(250);
    caller.send_all("q");
    caller.pump(250);
    caller.send_all("y");
    while (ms_since(flood_end) < kQuitWaitMs && caller.pump(10)) {
      if (caller.shows("Thanks for playing")) {
        figures.quit_ms = ms_since(flood_end);
        break;
      }
    }
  }
  if (figures.quit_ms < 0) {
    std::fprintf(stderr, "no quit; the caller's screen:\n%s", caller.dump().c_str());
  }
  // The closing screen's pauses end with a key each; then the door ends. A door that never quit
  // is ended the way a BBS would, by a signal to tt_dos (not to /usr/bin/time, which then reports).
  for (int i = 0; i < 50 && caller.is_open() && figures.quit_ms >= 0; ++i) {
    caller.send_all(" ");
    caller.pump(200);
  }
  if (caller.is_open()) {
    std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                           "/children");
    pid_t door_pid = 0;
    if (children >> door_pid && door_pid > 0) {
      kill(door_pid, SIGTERM);
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(pair[0]);
  figures.peak_rss_kb = peak_rss_kb(report);
  return figures;
}

void print(const char* what, const Figures& f) {
  if (!f.reached_race_screen) {
    std::printf("  %-16s the race screen was never reached\n", what);
    return;
  }
  char quit[64];
  if (f.quit_ms < 0) {
    std::snprintf(quit, sizeof quit, "none within %d s", kQuitWaitMs / 1000);
  } else {
    std::snprintf(quit, sizeof quit, "%.0f ms", f.quit_ms);
  }
  std::printf("  %-16s time to quit %s, peak RSS %.1f MB\n", what, quit, f.peak_rss_kb / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  const double megabytes = argc > 1 ? std::atof(argv[1]) : 10.0;
  const std::string pattern = argc > 2 ? argv[2] : "x";
  const fs::path dir = fs::temp_directory_path() / ("trott_flood_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string stable = std::string(TROTT_MAKE_STABLE) + " " + TROTT_SOURCE_DIR +
                             "/data/horse_names.txt " + (dir / "horse.dat").string() +
                             " >/dev/null";
  if (std::system(stable.c_str()) != 0) {
    std::fprintf(stderr, "make_stable failed\n");
    return 1;
  }
  fs::copy_file(fs::path(TROTT_SOURCE_DIR) / "data/online.hlp", dir / "online.hlp");
  write_file(dir / "door.cfg", "LogFileName door.log\nInactivityTimeout 600\n");
  const auto flood_bytes = static_cast<std::size_t>(megabytes * 1024 * 1024);
  std::printf("flood on the race screen: %.1f MB of \"%s\", then Q and Y 250 ms apart\n", megabytes,
              pattern.c_str());
  print("no flood:", run_session(dir, 0, pattern));
  print("after the flood:", run_session(dir, flood_bytes, pattern));
  std::ifstream log(dir / "door.log");
  std::stringstream text;
  text << log.rdbuf();
  std::printf("  door.log %s a flood\n",
              text.str().find("Input flood") != std::string::npos ? "records" : "does not record");
  fs::remove_all(dir);
  return 0;
}
