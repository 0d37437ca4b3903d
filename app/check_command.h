// `tt_dos check [--repair] [CONFIG]`: the sysop's check of a door directory, run from the shell in
// that directory without a caller. One line per check on standard output, each OK, WARN or FAIL
// with its reason; exit code 0 when nothing fails, 1 when something does, 2 on a usage error.
// With --repair the files to be mended are first copied to backup/<date-time>/, then mended under
// the game's own locks (so callers may play meanwhile), and everything is checked again.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace app {

inline constexpr int kCheckUsageError = 2;

struct CheckOptions {
  bool repair = false;
  std::string config_path;  // empty: door.cfg, which may be missing
};

// The arguments after "check"; nothing when they are not [--repair] [CONFIG].
std::optional<CheckOptions> parse_check_arguments(int argc, char** argv);

// Checks (and with repair mends) the current directory, writing the report to out. Needs a door
// session (the game's file locking services it while it waits); opens none itself.
int run_check(const CheckOptions& options, std::FILE* out);

// The whole command for main: argv[0] is "check". Runs without a caller: no terminal mode is
// changed and no drop file is needed. The caller seeds the random generator (a damaged card is
// drawn again). Returns the exit code.
int check_command(int argc, char** argv);

}  // namespace app
