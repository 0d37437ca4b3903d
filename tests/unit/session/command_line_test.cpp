// The command line: keywords in any case, the configuration path, and the usage text on standard
// output with exit code 0 before any door session exists.
#include "session/command_line.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "door.h"

using namespace game;

namespace {

char run(const std::vector<const char*>& args) {
  const char* argv[8] = {"tt_dos"};
  int argc = 1;
  for (const char* arg : args) {
    argv[argc++] = arg;
  }
  return ProcessCmdLine(argc, const_cast<char**>(argv));
}

// Says so on standard output when the stack unwinds past it.
struct Unwound {
  Unwound() = default;
  Unwound(const Unwound&) = delete;
  Unwound& operator=(const Unwound&) = delete;
  ~Unwound() { std::fputs("unwound\n", stdout); }
};

// Runs ProcessCmdLine in a child with standard output on a pipe, inside door::run_session as main
// runs it; returns what it printed and sets the exit code (99 when ProcessCmdLine returned). A
// program that ends through the exit path unwinds its stack: "unwound" closes the output then.
std::string usage_output(std::vector<const char*> args, int* exit_code) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  std::fflush(stdout);  // what the test runner printed so far must not reach the child's pipe
  const pid_t child = fork();
  if (child == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    const door::SessionEnd end = door::run_session([&args] {
      const Unwound unwound;
      run(args);
    });
    std::fflush(stdout);
    _exit(end.body_returned ? 99 : end.errorlevel);
  }
  close(fds[1]);
  std::string out;
  char buffer[512];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) {
    out.append(buffer, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

const char kUsage[] =
    "\n\r"
    "Usage:    tt_dos [door.cfg] [local] [edit]\n\r"
    "\n\r\n\r"
    "[door.cfg] - The pathname of the configuration file used for this\n\r"
    "             session of Trottarine.\n\r"
    "\n\r"
    "[local]    - Run Trottarine in local mode.  This option allows you\n\r"
    "             to run Trottarine (or the Editor) without being online.\n\r"
    "\n\r"
    "[edit]     - Run the Trottarine Player/Horse Editor\n\r"
    "\n\r"
    "Examples:    tt_dos local\n\r"
    "             tt_dos node_1.cfg\n\r"
    "             tt_dos local edit\n\r";

}  // namespace

TEST(CommandLine, UsageWithNoArgumentOrHelpAnywhere) {
  for (const auto& args :
       {std::vector<const char*>{}, {"help"}, {"LOCAL", "HELP"}, {"edit", "Help", "x.cfg"}}) {
    int code = -1;
    EXPECT_EQ(usage_output(args, &code), std::string(kUsage) + "unwound\n");
    EXPECT_EQ(code, 0);
  }
}

TEST(CommandLine, KeywordsIgnoreCaseAndTheLastPathWins) {
  struct Case {
    std::vector<const char*> args;
    char editor;
    bool local;
    const char* config;
  };
  const Case cases[] = {
      {{"local"}, 0, true, nullptr},
      {{"Local", "EDIT"}, 1, true, nullptr},
      {{"LOCAL", "edit"}, 1, true, nullptr},
      {{"eDiT"}, 1, false, nullptr},
      {{"node_1.cfg"}, 0, false, "node_1.cfg"},
      {{"a.cfg", "local", "b.cfg"}, 0, true, "b.cfg"},
      {{"localx"}, 0, false, "localx"},
  };
  for (const Case& c : cases) {
    od_control.od_force_local = false;
    od_control.od_inactivity = 200;
    od_control.od_config_filename = nullptr;
    EXPECT_EQ(run(c.args), c.editor);
    EXPECT_EQ(od_control.od_force_local, c.local);
    EXPECT_EQ(od_control.od_inactivity, c.local ? 0 : 200);
    if (c.config == nullptr) {
      EXPECT_EQ(od_control.od_config_filename, nullptr);
    } else {
      EXPECT_STREQ(od_control.od_config_filename, c.config);
    }
  }
  od_control = ODControl{};
}

// The sysop's commands are sorted out before the door's keywords: --help, -h and --version count
// anywhere, setup only first and with exactly one directory; everything else stays the door's.
TEST(CommandLine, SysopCommandsBeforeTheDoorsKeywords) {
  struct Case {
    std::vector<const char*> args;
    Command command;
    const char* dir;
  };
  const Case cases[] = {
      {{}, Command::Door, nullptr},
      {{"--help"}, Command::Usage, nullptr},
      {{"-h"}, Command::Usage, nullptr},
      {{"door.cfg", "local", "--help"}, Command::Usage, nullptr},
      {{"--version"}, Command::Version, nullptr},
      {{"local", "--version"}, Command::Version, nullptr},
      {{"--version", "-h"}, Command::Usage, nullptr},
      {{"setup", "/srv/trott"}, Command::Setup, "/srv/trott"},
      {{"SetUp", "doors"}, Command::Setup, "doors"},
      {{"setup"}, Command::BadUsage, nullptr},
      {{"setup", "a", "b"}, Command::BadUsage, nullptr},
      {{"setup", "--help"}, Command::Usage, nullptr},
      {{"door.cfg", "setup"}, Command::Door, nullptr},
      {{"check"}, Command::Check, nullptr},
      {{"CHECK", "--repair", "node1.cfg"}, Command::Check, nullptr},
      {{"check", "--help"}, Command::Usage, nullptr},
      {{"door.cfg", "check"}, Command::Door, nullptr},
      {{"local", "edit"}, Command::Door, nullptr},
      {{"HELP"}, Command::Door, nullptr},  // the classic keyword keeps its classic usage text
  };
  for (const Case& c : cases) {
    const char* argv[8] = {"tt_dos"};
    int argc = 1;
    for (const char* arg : c.args) {
      argv[argc++] = arg;
    }
    const ParsedCommand parsed = parse_command(argc, const_cast<char**>(argv));
    EXPECT_EQ(parsed.command, c.command) << c.args.size();
    EXPECT_STREQ(parsed.dir, c.dir);
    EXPECT_EQ(parsed.problem != nullptr, c.command == Command::BadUsage);
  }
}

// --help covers every command, the configuration file and the BBS variable, in 79 columns.
TEST(CommandLine, SysopUsageCoversEveryCommand) {
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  print_usage(out);
  std::fclose(out);
  const std::string usage(text, size);
  std::free(text);
  for (const char* word :
       {"tt_dos [CONFIG] [local] [edit]", "tt_dos setup DIR", "tt_dos check [--repair] [CONFIG]",
        "--version", "door.cfg", "BBS=", "edit", "local"}) {
    EXPECT_NE(usage.find(word), std::string::npos) << word;
  }
  std::size_t line_start = 0;
  for (std::size_t at = usage.find('\n'); at != std::string::npos; at = usage.find('\n', at + 1)) {
    EXPECT_LE(at - line_start, 79u) << usage.substr(line_start, at - line_start);
    line_start = at + 1;
  }
  EXPECT_EQ(usage.back(), '\n');
}
