// The regression catalogue: complete scripted sessions of tt_dos, each run in a process of its own
// on the test harness from a fixed starter directory and a fixed virtual start time (which also
// seeds the game's random generator). What a session leaves - the wire bytes, the exit code and
// every file of the working directory - is recorded once and compared byte for byte afterwards,
// so that a change of the code that alters anything a caller, a sysop or another node could see
// shows up at once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace catalogue {

// One step of the scripted caller: once the screen shows text (and everything typed before has
// been read), type keys - or drop the line - after_ms later.
struct Step {
  std::string text;
  std::string keys;
  bool hangs_up = false;
  std::int64_t after_ms = 0;
};

// One run of tt_dos on the scenario's directory.
struct Session {
  std::int64_t start_s = 0;  // virtual calendar time at start, UTC; the game seeds from it
  std::string caller;        // the name the BBS hands over
  bool is_editor = false;    // "tt_dos local edit" instead of "tt_dos local"
  std::vector<Step> steps;

  Session& on(std::string_view text, std::string_view keys, std::int64_t after_ms = 0);
  Session& hang_up_on(std::string_view text, std::int64_t after_ms = 0);
};

// Sessions run one after another on one directory, starting from the starter files.
struct Scenario {
  std::string name;    // also the folder name in the catalogue
  std::string covers;  // one line: what the scenario exercises
  std::vector<Session> sessions;
};

const std::vector<Scenario>& scenarios();
void PrintTo(const Scenario& scenario, std::ostream* out);  // GoogleTest names a scenario by it

// Regular files below a directory, by path relative to it ("temp/1.dat"), with their bytes.
using Files = std::map<std::string, std::string>;

struct SessionResult {
  int exit_code = 0;
  std::string wire;
  Files files;          // the working directory after the session
  std::string problem;  // empty when the script ran to its end without a harness failure
  std::string screen;   // the last screen (traced: each step's screen first), for messages
};

// Runs one session in a child process on work_dir, whose files it replaces by what the session
// left behind. traces: the screen before each step goes into the result's screen too.
SessionResult run_session(const Session& session, const std::filesystem::path& work_dir,
                          bool traces = false);

// Runs a whole scenario from the starter files; one result per session.
std::vector<SessionResult> run_scenario(const Scenario& scenario,
                                        const std::filesystem::path& starter_dir,
                                        bool traces = false);

Files read_files(const std::filesystem::path& dir);
std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace catalogue
