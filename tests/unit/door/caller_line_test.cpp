// The caller's line: a socket with and without telnet, standard I/O on pipes and on a terminal, the
// handle checks, and the start-up refusals when the drop file cannot be used.
#include "caller_line.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "config.h"
#include "session.h"
#include "transport_serial.h"
#include "transport_socket.h"
#include "transport_stdio.h"

namespace {

namespace fs = std::filesystem;

std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (const int v : values) {
    out += static_cast<char>(v);
  }
  return out;
}

// Everything the peer has received so far.
std::string drain(int fd) {
  std::string out;
  char buffer[4096];
  struct pollfd p {
    fd, POLLIN, 0
  };
  while (poll(&p, 1, 0) > 0) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) {
      break;
    }
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

std::string read_all(door::Transport& line) {
  std::string out;
  std::uint8_t buffer[256];
  while (line.wait_input(0)) {
    const std::size_t n = line.read_some(buffer, sizeof buffer);
    if (n == 0) {
      break;
    }
    out.append(reinterpret_cast<char*>(buffer), n);
  }
  return out;
}

struct SocketPair {
  SocketPair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fd), 0); }
  ~SocketPair() {
    for (int f : fd) {
      if (f >= 0) {
        close(f);
      }
    }
  }
  int fd[2] = {-1, -1};
};

TEST(CallerLine, TelnetSocket) {
  SocketPair pair;
  auto line = door::make_socket_line(pair.fd[0], true);
  EXPECT_EQ(drain(pair.fd[1]).substr(0, 3), bytes({255, 251, 1}));  // our offer opens the line
  ASSERT_TRUE(
      line->write_all("a\xff"
                      "b"));
  EXPECT_EQ(drain(pair.fd[1]), bytes({'a', 255, 255, 'b'}));
  const std::string client = "x" + bytes({255, 255}) + "y\r\n" + bytes({255, 253, 24});
  ASSERT_EQ(write(pair.fd[1], client.data(), client.size()), static_cast<ssize_t>(client.size()));
  EXPECT_EQ(read_all(*line), "x\xffy\r");
  EXPECT_EQ(drain(pair.fd[1]), bytes({255, 252, 24}));  // terminal type refused
  // The caller hangs up: the next look at the line sees it, and writing fails without a signal.
  close(pair.fd[1]);
  pair.fd[1] = -1;
  EXPECT_TRUE(line->wait_input(1000));
  read_all(*line);
  EXPECT_FALSE(line->has_carrier());
  EXPECT_FALSE(line->write_all("after"));
}

TEST(CallerLine, CleanSocketPassesBytesUnchanged) {
  SocketPair pair;
  auto line = door::make_socket_line(pair.fd[0], false);
  EXPECT_EQ(drain(pair.fd[1]), "");
  ASSERT_TRUE(
      line->write_all("a\xff"
                      "b"));
  EXPECT_EQ(drain(pair.fd[1]),
            "a\xff"
            "b");
  const std::string client = bytes({255, 253, 24}) + "k";
  ASSERT_EQ(write(pair.fd[1], client.data(), client.size()), 4);
  EXPECT_EQ(read_all(*line), client);
}

TEST(CallerLine, StdioOnPipesSendsBytesAsTheyAre) {
  int to_door[2], from_door[2];
  ASSERT_EQ(pipe(to_door), 0);
  ASSERT_EQ(pipe(from_door), 0);
  {
    door::FdLine line(to_door[0], from_door[1], true);  // not a terminal: no raw mode to set
    ASSERT_TRUE(
        line.write_all("a\xff"
                       "b"));
    EXPECT_EQ(drain(from_door[0]),
              "a\xff"
              "b");
    ASSERT_EQ(write(to_door[1], "k\xff", 2), 2);
    EXPECT_EQ(read_all(line), "k\xff");
    close(to_door[1]);  // end of input
    read_all(line);
    EXPECT_FALSE(line.has_carrier());
  }
  {
    door::FdLine line(to_door[0], from_door[1], false);
    close(from_door[0]);  // nobody reads our output: EPIPE, not SIGPIPE
    EXPECT_FALSE(line.write_all("x"));
    EXPECT_FALSE(line.has_carrier());
  }
  close(to_door[0]);
  close(from_door[1]);
}

TEST(CallerLine, TerminalIsRawUntilRestored) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  struct termios before {};
  tcgetattr(slave, &before);
  ASSERT_TRUE(before.c_lflag & ICANON);
  {
    door::FdLine line(slave, slave, true);
    struct termios raw {};
    tcgetattr(slave, &raw);
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u);
    EXPECT_EQ(raw.c_oflag & OPOST, 0u);
    ASSERT_EQ(write(master, "\x03\r", 2), 2);  // Ctrl-C is a key, CR stays CR
    EXPECT_EQ(read_all(line), "\x03\r");
    line.restore();
    struct termios after {};
    tcgetattr(slave, &after);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
  }
  close(master);
  close(slave);
}

// A serial line handed over by descriptor: raw both ways on the one descriptor, and a hang-up
// (the other end closing) drops the carrier.
TEST(CallerLine, SerialLineOnATerminal) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  auto line = door::make_serial_line(slave, 19200);
  struct termios settings {};
  tcgetattr(slave, &settings);
  EXPECT_EQ(cfgetospeed(&settings), static_cast<speed_t>(B19200));
  EXPECT_EQ(settings.c_lflag & (ICANON | ECHO), 0u);
  ASSERT_TRUE(line->write_all("\xc4\r\n"));
  EXPECT_EQ(drain(master), "\xc4\r\n");  // no output processing
  ASSERT_EQ(write(master, "q", 1), 1);
  EXPECT_EQ(read_all(*line), "q");
  close(master);
  EXPECT_TRUE(line->wait_input(1000));
  read_all(*line);
  EXPECT_FALSE(line->has_carrier());
  line->restore();
  close(slave);
}

// The caller's screen height as each line learns it: a telnet client's window size (NAWS) once it
// has been read, a pseudo-terminal's size, nothing on a clean socket or on pipes.
TEST(CallerLine, ScreenHeightFromNawsOrTheTerminal) {
  const std::string naws = bytes({255, 250, 31, 0, 80, 0, 24, 255, 240});
  for (const bool has_telnet : {true, false}) {
    SocketPair pair;
    auto line = door::make_socket_line(pair.fd[0], has_telnet);
    EXPECT_EQ(line->screen_rows(), 0);
    ASSERT_EQ(write(pair.fd[1], naws.data(), naws.size()), static_cast<ssize_t>(naws.size()));
    read_all(*line);
    EXPECT_EQ(line->screen_rows(), has_telnet ? 24 : 0) << has_telnet;
  }
  struct winsize size {};
  size.ws_row = 24;
  size.ws_col = 80;
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
  {
    door::FdLine line(slave, slave, false);
    EXPECT_EQ(line.screen_rows(), 24);
  }
  close(master);
  close(slave);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  {
    door::FdLine line(fds[0], fds[1], false);
    EXPECT_EQ(line.screen_rows(), 0);
  }
  close(fds[0]);
  close(fds[1]);
}

TEST(CallerLine, HandleChecks) {
  SocketPair pair;
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  EXPECT_EQ(door::check_line_handle(ODLine::Socket, pair.fd[0]), "");
  EXPECT_NE(door::check_line_handle(ODLine::Socket, pipe_fds[0]).find("handle "),
            std::string::npos);
  EXPECT_NE(door::check_line_handle(ODLine::Socket, -1), "");
  EXPECT_NE(door::check_line_handle(ODLine::Socket, 999), "");
  EXPECT_EQ(door::check_line_handle(ODLine::Serial, pipe_fds[0]), "");
  EXPECT_NE(door::check_line_handle(ODLine::Serial, 999), "");
  EXPECT_EQ(door::check_line_handle(ODLine::Stdio, -1), "");
  close(pipe_fds[0]);
  close(pipe_fds[1]);
}

TEST(CallerLine, TelnetByBbs) {
  using door::TelnetMode;
  EXPECT_FALSE(door::socket_has_telnet(TelnetMode::Auto, "Synchronet BBS for Linux  Version 3.20"));
  EXPECT_TRUE(door::socket_has_telnet(TelnetMode::Auto, "Magicka 0.14"));
  EXPECT_TRUE(door::socket_has_telnet(TelnetMode::Auto, ""));
  EXPECT_TRUE(door::socket_has_telnet(TelnetMode::On, "Synchronet"));
  EXPECT_FALSE(door::socket_has_telnet(TelnetMode::Off, "Magicka"));
}

// Start-ups that cannot go on end with one message and exit code 1 (run in a child process).
class CallerLineStart : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    dir_ = fs::temp_directory_path() /
           ("trott_line_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  void start_in_dir() {
    fs::current_path(dir_);
    unsetenv("BBSDEV_DRP");
    for (const char* name : {"RA", "QUICK", "PCB", "BBS", "TASK"}) {
      unsetenv(name);
    }
    od_control = ODControl{};
    od_control.od_logfile_disable = true;
    // As main runs it: a refusal ends the program through the exit path with its code, unwinding
    // the stack on the way ("unwound" on standard error).
    const door::SessionEnd end = door::run_session([] {
      struct Unwound {
        ~Unwound() { std::fputs("unwound\n", stderr); }
      } unwound;
      door::open_caller_line();
    });
    std::exit(end.body_returned ? 99 : end.errorlevel);
  }
  fs::path dir_;
};

TEST_F(CallerLineStart, NoDropFile) {
  EXPECT_EXIT(start_in_dir(), ::testing::ExitedWithCode(1), "No drop file found.*\nunwound\n$");
}

TEST_F(CallerLineStart, TelnetWithoutASocket) {
  std::ofstream(dir_ / "door32.sys") << "2\n-1\n115200\nENiGMA\n1\nJoe\nJoe\n10\n60\n1\n1\n";
  EXPECT_EXIT(start_in_dir(), ::testing::ExitedWithCode(1),
              "handle -1\\), but that handle is not an open socket");
}

TEST_F(CallerLineStart, NoCallersName) {
  std::ofstream(dir_ / "DOOR.SYS") << "COM1:\n38400\n8\n1\n";
  EXPECT_EXIT(start_in_dir(), ::testing::ExitedWithCode(1), "gives no caller's name");
}

}  // namespace

// A local console smaller than the game's 80x24 gets one line instead of a wrapped, scrolled
// screen; a size the terminal will not tell is no reason to refuse.
TEST(CallerLine, SmallLocalConsoleIsRefusedWithOneLine) {
  struct Case {
    int columns;
    int rows;
    bool is_refused;
  };
  const Case cases[] = {{80, 24, false}, {132, 50, false}, {0, 0, false},
                        {79, 24, true},  {80, 23, true},   {40, 12, true}};
  for (const Case& c : cases) {
    const std::string problem = door::local_screen_problem(c.columns, c.rows);
    EXPECT_EQ(!problem.empty(), c.is_refused) << c.columns << "x" << c.rows;
    if (c.is_refused) {
      EXPECT_EQ(problem.find('\n'), std::string::npos);
      EXPECT_NE(problem.find(std::to_string(c.columns) + "x" + std::to_string(c.rows)),
                std::string::npos);
      EXPECT_NE(problem.find("80x24"), std::string::npos);
    }
  }
}
