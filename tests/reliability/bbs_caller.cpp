// The stand-in BBS. The socket caller speaks telnet as a client would (window size, terminal type,
// IAC IAC in its keys) and strips the door's telnet commands before the terminal sees the screen.
#include "bbs_caller.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace bbs_test {
namespace fs = std::filesystem;

namespace {

// WILL to DO and the value after it, 251 to 254, are the commands that carry one option byte;
// take() relies on their being adjacent.
constexpr std::uint8_t IAC = 255, SB = 250, SE = 240, WILL = 251, DO = 253;

using Clock = std::chrono::steady_clock;
using pty_test::ms_left;

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The descriptor goes in as a decimal number, which still holds in the door because a forked child
// keeps its parent's numbering.
std::string door32_sys(int fd, const std::string& user, int node) {
  return "2\n" + std::to_string(fd) + "\n38400\nTestBBS 1.0\n7\n" + user + "\n" + user +
         "\n50\n60\n1\n" + std::to_string(node) + "\n";
}

// Indexes count from 0, so lines[9] is the tenth line of the file; lines not set here go out
// blank.
std::string door_sys(const std::string& user, int node) {
  std::vector<std::string> lines(52, "");
  lines[0] = "COM1:";
  lines[1] = "38400";
  lines[3] = std::to_string(node);
  lines[9] = user;
  lines[10] = "Testville";
  // The stdio session test searches door.log for this very text, so change both together.
  lines[13] = "not-the-password";
  lines[14] = "50";
  lines[17] = "3600";
  lines[18] = "60";
  lines[19] = "GR";
  lines[20] = "25";
  std::string text;
  for (const std::string& line : lines) {
    text += line + "\r\n";
  }
  return text;
}

// Runs in the child. It leaves through _exit, so the test's own exit handlers and buffered output
// are not run twice; codes 120 and 121 tell a failed chdir from a failed exec. drop_file has to be
// absolute, as the door opens it after the chdir.
[[noreturn]] void exec_door(const fs::path& dir, const fs::path& drop_file) {
  if (chdir(dir.c_str()) != 0) {
    _exit(120);
  }
  setenv("BBS", drop_file.c_str(), 1);
  setenv("TERM", "ansi", 1);
  unsetenv("TASK");
  unsetenv("BBSDEV_DRP");
  // Appending lets several nodes in one directory share the file without overwriting each other.
  const int err = open("door.stderr", O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (err >= 0) {
    dup2(err, STDERR_FILENO);
  }
  execl(TROTT_TT_DOS, TROTT_TT_DOS, "door.cfg", static_cast<char*>(nullptr));
  _exit(121);
}

}  // namespace

void prepare_data_dir(const fs::path& dir) {
  fs::create_directories(dir);
  const std::string command = std::string(TROTT_MAKE_STABLE) + " " + TROTT_SOURCE_DIR +
                              "/data/horse_names.txt " + (dir / "horse.dat").string() +
                              " >/dev/null";
  if (std::system(command.c_str()) != 0) {
    throw std::runtime_error("make_stable failed");
  }
  fs::copy_file(fs::path(TROTT_SOURCE_DIR) / "data/online.hlp", dir / "online.hlp",
                fs::copy_options::overwrite_existing);
  write_file(dir / "door.cfg", "LogFileName door.log\nInactivityTimeout 600\n");
}

BbsCaller::BbsCaller(const fs::path& dir, const std::string& user, LineKind kind, int node)
    : kind_(kind) {
  const fs::path node_dir = dir / ("node" + std::to_string(node));
  fs::create_directories(node_dir);
  if (kind == LineKind::Socket) {
    int pair[2];
    // Close-on-exec keeps doors started at the same time by other threads from inheriting this
    // line, which would hold it open after its own door ended.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
      throw std::runtime_error("socketpair");
    }
    const fs::path drop = node_dir / "DOOR32.SYS";
    write_file(drop, door32_sys(pair[1], user, node));
    child_.start([&] {
      fcntl(pair[1], F_SETFD, 0);  // the door inherits its end, as from a BBS
      // With standard input and output on /dev/null, the caller is reached through the descriptor
      // named in the drop file.
      const int null = open("/dev/null", O_RDWR);
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      exec_door(dir, drop);
    });
    // Were this copy left open, reading our end would not report the door's exit.
    close(pair[1]);
    fd_ = pair[0];
    // What a telnet client says first: its window size, its terminal type, and echo and go-ahead.
    const std::string hello = {char(IAC), char(WILL), 31, char(IAC), char(SB),  31,
                               0,         80,         0,  25,        char(IAC), char(SE),
                               char(IAC), char(WILL), 24, char(IAC), char(DO),  1,
                               char(IAC), char(DO),   3};
    // The bytes wait in the socket until the door reads them. The window size is two 16-bit
    // numbers, high byte first: 0, 80 and 0, 25 for 80 by 25.
    type(hello);
  } else {
    const fs::path drop = node_dir / "DOOR.SYS";
    write_file(drop, door_sys(user, node));
    fd_ = child_.start_on_pty([&] { exec_door(dir, drop); });
  }
}

BbsCaller::~BbsCaller() {
  child_.stop();
  if (fd_ >= 0) {
    close(fd_);
  }
}

// The telnet state outlives the call, so a command split between two reads is still removed. 0 is
// plain data, 1 follows IAC, 2 awaits an option byte, 3 is inside a subnegotiation and 4 follows
// IAC there. For example 'A' 255 251 1 'B' reaches the screen as "AB", while wire_ keeps all five
// bytes.
void BbsCaller::take(std::string_view bytes) {
  wire_.append(bytes);
  std::string data;
  if (kind_ == LineKind::Stdio) {
    data.assign(bytes);
  } else {
    for (const char c : bytes) {
      const auto b = static_cast<std::uint8_t>(c);
      switch (telnet_state_) {
        case 0:
          if (b == IAC) {
            telnet_state_ = 1;
          } else {
            data += c;
          }
          break;
        case 1:
          if (b == IAC) {
            data += c;
            telnet_state_ = 0;
          } else if (b == SB) {
            saw_command_ = true;
            // Its contents are dropped up to IAC SE.
            telnet_state_ = 3;
          } else if (b >= WILL) {
            saw_command_ = true;
            telnet_state_ = 2;
          } else {
            saw_command_ = true;
            telnet_state_ = 0;
          }
          break;
        case 2:
          telnet_state_ = 0;
          break;
        case 3:
          if (b == IAC) {
            telnet_state_ = 4;
          }
          break;
        case 4:
          // An IAC followed by something other than SE belongs to the subnegotiation, so skipping
          // goes on.
          telnet_state_ = b == SE ? 0 : 3;
          break;
      }
    }
  }
  screen_.feed(data);
}

// False covers both silence and the end of the line; callers tell them apart by fd_, which is -1
// after the end.
bool BbsCaller::pump(int timeout_ms) {
  if (fd_ < 0) {
    return false;
  }
  std::string bytes;
  switch (pty_test::read_line(fd_, timeout_ms, bytes)) {
    case pty_test::ReadResult::Data:
      take(bytes);
      return true;
    case pty_test::ReadResult::Timeout:
      return false;
    case pty_test::ReadResult::Ended:
      break;
  }
  close(fd_);  // the door closed its end: it has ended
  fd_ = -1;
  return false;
}

bool BbsCaller::shows(std::string_view text) const {
  return screen_.shows(text);
}

std::string BbsCaller::screen_text() const {
  return screen_.text();
}

// The screen is checked before reading, so text already there succeeds at once. Text that does not
// appear makes this a timed read, as the tests use it with "\x01".
bool BbsCaller::wait_for(std::string_view text, int deadline_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(deadline_ms);
  while (!shows(text)) {
    if (ms_left(deadline) == 0) {
      return false;
    }
    if (!pump(ms_left(deadline)) && fd_ < 0) {
      return shows(text);
    }
  }
  return true;
}

void BbsCaller::type(std::string_view bytes) {
  if (fd_ >= 0) {
    const ssize_t n = write(fd_, bytes.data(), bytes.size());
    (void)n;  // a door that has gone away simply does not read it
  }
}

bool BbsCaller::play_and_quit(int deadline_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(deadline_ms);
  while (ms_left(deadline) > 0 && fd_ >= 0) {
    // Let the screen settle before answering it.
    while (pump(150)) {
    }
    if (fd_ < 0) {
      break;
    }
    // Earlier prompts win when several are on the screen: a quit question over a menu still
    // showing "Q) Quit" gets Y, not another q.
    if (shows("(Y/N)")) {
      type("Y");
    } else if (shows("ress any key") || shows("ress Any Key")) {
      type(" ");
    } else if (shows("Q) Quit")) {
      type("q");
    } else if (shows("Trottarine")) {
      type(" ");
    }
  }
  // Any exit code counts as ended here; a test wanting 0 calls wait_exit again, which returns the
  // same code.
  return wait_exit(ms_left(deadline)) >= 0;
}

void BbsCaller::hang_up() {
  if (fd_ >= 0) {
    close(fd_);
    // With -1 here, type() and pump() do nothing and the destructor does not close the descriptor
    // twice.
    fd_ = -1;
  }
}

int BbsCaller::wait_exit(int deadline_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(deadline_ms);
  // The pidfd turns readable when the door exits, which wakes poll at once. If it can't be opened,
  // poll ignores the negative entry and the loop checks every 10 ms instead.
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, child_.pid(), 0));
  while (!child_.has_exited() && ms_left(deadline) > 0) {
    // Keep reading the line so that the door never blocks on output while it ends.
    struct pollfd fds[2] = {{pidfd, POLLIN, 0}, {fd_, POLLIN, 0}};
    poll(fds, fd_ >= 0 ? 2 : 1, std::min(ms_left(deadline), pidfd >= 0 ? 1000 : 10));
    if (fd_ >= 0 && (fds[1].revents & (POLLIN | POLLHUP))) {
      pump(0);
    }
  }
  if (pidfd >= 0) {
    close(pidfd);
  }
  if (!child_.has_exited()) {
    child_.stop();
    return -1;
  }
  return child_.exit_code();
}

// The clock is stored low byte first: F0 00 00 00 gives 240. A missing or short file gives -2. The
// top byte is widened to unsigned before its shift, since 128 or more would overflow an int.
std::int32_t day_file_post_time(const fs::path& day_file) {
  std::ifstream in(day_file, std::ios::binary);
  unsigned char bytes[4] = {};
  in.read(reinterpret_cast<char*>(bytes), 4);
  if (in.gcount() != 4) {
    return -2;
  }
  return static_cast<std::int32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 |
                                   static_cast<std::uint32_t>(bytes[3]) << 24);
}

}  // namespace bbs_test
