// End-to-end: the real tt_dos's ways out before any session opens, as a sysop or a BBS meets them:
// the classic usage text, a named configuration file it cannot read, and no drop file. Each ends
// through the door's exit path; what it prints, where, and its exit code are pinned here.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#ifndef TT_DOS_PATH
#error "TT_DOS_PATH names the game"
#endif

namespace {

namespace fs = std::filesystem;

struct Ran {
  int code = -1;
  std::string out, err, log;
};

std::string file_text(const fs::path& path) {
  std::ostringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return text.str();
}

// tt_dos with args in a fresh directory holding door_cfg as door.cfg (none when empty), with no
// BBS variables set: its standard output, standard error, exit code and log.
Ran run_tt_dos(const std::string& name, const std::string& door_cfg, const std::string& args) {
  const fs::path dir = fs::temp_directory_path() / ("trott_refusal_" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  if (!door_cfg.empty()) {
    std::ofstream(dir / "door.cfg") << door_cfg;
  }
  const std::string command = "cd '" + dir.string() + "' && env -u BBS -u TASK -u BBSDEV_DRP '" +
                              TT_DOS_PATH + "' " + args + " </dev/null 2>err.txt";
  Ran run;
  std::FILE* pipe = popen(command.c_str(), "r");
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    run.out.append(buffer, n);
  }
  const int status = pclose(pipe);
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.err = file_text(dir / "err.txt");
  run.log = file_text(dir / "door.log");
  fs::remove_all(dir);
  return run;
}

constexpr char kClassicUsage[] =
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

constexpr char kNoDropFile[] =
    "No drop file found (DOOR32.SYS, DOOR.SYS, DORINFO1.DEF, CHAIN.TXT, SFDOORS.DAT, "
    "CALLINFO.BBS, EXITINFO.BBS). Set BBSDir in door.cfg, or start tt_dos with LOCAL.";

}  // namespace

TEST(TtDosE2E, RefusalsBeforeASessionKeepTheirOutputAndExitCodes) {
  struct Case {
    const char* name;
    const char* door_cfg;
    const char* args;
    int code;
    std::string out, err, logged;  // logged: a line of door.log ends with it ("" for no log)
  };
  const std::string missing =
      "Unable to access configuration file /no/such/dir/missing.cfg (No "
      "such file or directory).";
  const Case cases[] = {
      {"no_argument", "", "", 0, kClassicUsage, "", ""},
      {"help_keyword", "", "local HELP edit", 0, kClassicUsage, "", ""},
      {"missing_config", "", "/no/such/dir/missing.cfg", 0, "", "tt_dos: " + missing + "\n",
       missing},
      {"no_drop_file", "Node 3\n", "door.cfg", 1, "", std::string("tt_dos: ") + kNoDropFile + "\n",
       std::string("node 3: ") + kNoDropFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Ran run = run_tt_dos(c.name, c.door_cfg, c.args);
    EXPECT_EQ(run.code, c.code);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    if (c.logged.empty()) {
      EXPECT_EQ(run.log, "");
    } else {
      EXPECT_NE(run.log.find(c.logged + "\n"), std::string::npos) << run.log;
    }
  }
}
