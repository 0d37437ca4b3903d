// End-to-end: the real tt_dos's ways out before any session opens, as a sysop or a BBS meets them:
// the classic usage text, a named configuration file it cannot read, and no drop file. Each ends
// through the door's exit path; what it prints, where, and its exit code are pinned here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "shell_run.h"

namespace {

namespace fs = std::filesystem;

// tt_dos with args in a fresh directory holding door_cfg as door.cfg (none when empty): what it
// printed, its exit code and its log.
struct Ran {
  e2e::Output output;
  std::string log;
};
Ran run_in_fresh_dir(const std::string& name, const std::string& door_cfg,
                     const std::string& args) {
  const fs::path dir = fs::temp_directory_path() / ("trott_refusal_" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  if (!door_cfg.empty()) {
    std::ofstream(dir / "door.cfg") << door_cfg;
  }
  Ran ran{e2e::run_tt_dos(dir, args), e2e::file_text(dir / "door.log")};
  fs::remove_all(dir);
  return ran;
}

// The classic usage text's first and last lines (the unit test of the command line has it whole).
constexpr char kUsageStart[] = "\n\rUsage:    tt_dos [door.cfg] [local] [edit]\n\r";
constexpr char kUsageEnd[] = "tt_dos local edit\n\r";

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
    bool is_usage;            // standard output is the classic usage text, else nothing
    std::string err, logged;  // logged: a line of door.log ends with it ("" for no log)
  };
  const std::string missing =
      "Unable to access configuration file /no/such/dir/missing.cfg (No "
      "such file or directory).";
  const Case cases[] = {
      {"no_argument", "", "", 0, true, "", ""},
      {"help_keyword", "", "local HELP edit", 0, true, "", ""},
      {"missing_config", "", "/no/such/dir/missing.cfg", 0, false, "tt_dos: " + missing + "\n",
       missing},
      {"no_drop_file", "Node 3\n", "door.cfg", 1, false,
       std::string("tt_dos: ") + kNoDropFile + "\n", std::string("node 3: ") + kNoDropFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Ran ran = run_in_fresh_dir(c.name, c.door_cfg, c.args);
    const std::string& out = ran.output.text;
    EXPECT_EQ(ran.output.code, c.code);
    if (c.is_usage) {
      EXPECT_EQ(out.rfind(kUsageStart, 0), 0u) << out;
      EXPECT_TRUE(out.size() > 20 && out.ends_with(kUsageEnd)) << out;
    } else {
      EXPECT_EQ(out, "");
    }
    EXPECT_EQ(ran.output.err, c.err);
    if (c.logged.empty()) {
      EXPECT_EQ(ran.log, "");
    } else {
      EXPECT_NE(ran.log.find(c.logged + "\n"), std::string::npos) << ran.log;
    }
  }
}
