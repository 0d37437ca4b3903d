// The catalogue's replay test and its recorder. Without arguments (or with GoogleTest's own) every
// scenario is replayed from the recorded stable and the shipped help file and compared byte for
// byte with what was recorded: the exit code, the wire and every file after each session. On a
// difference the message names the scenario, the session, the file and the first differing byte,
// with a short printable excerpt of the wire around it.
//
//   catalogue_test --record DIR   rebuilds the starter files and records every scenario into DIR
//   catalogue_test --show NAME    runs one scenario and prints the screen before each step
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "catalogue/catalogue.h"

#ifndef TROTT_CATALOGUE_DIR
#error "TROTT_CATALOGUE_DIR names the recorded catalogue"
#endif

namespace fs = std::filesystem;

void catalogue::PrintTo(const Scenario& scenario, std::ostream* out) {
  *out << scenario.name;
}

namespace {

constexpr char kStarter[] = "starter";
constexpr char kExitCodes[] = "exit_codes.txt";

std::string session_dir(std::size_t index) {
  return std::to_string(index + 1);
}

std::string exit_codes_text(const std::vector<catalogue::SessionResult>& results) {
  std::string text;
  for (std::size_t k = 0; k < results.size(); ++k) {
    text += "session " + session_dir(k) + ": " + std::to_string(results[k].exit_code) + "\n";
  }
  return text;
}

// The bytes around offset, control and high bytes written as \xNN (ESC as \e).
std::string excerpt(const std::string& bytes, std::size_t offset) {
  constexpr std::size_t kBefore = 40;
  constexpr std::size_t kAfter = 40;
  const std::size_t from = offset > kBefore ? offset - kBefore : 0;
  const std::size_t to = std::min(bytes.size(), offset + kAfter);
  std::string text;
  for (std::size_t k = from; k < to; ++k) {
    if (k == offset) {
      text += "[>>]";
    }
    const auto c = static_cast<unsigned char>(bytes[k]);
    if (c == 0x1B) {
      text += "\\e";
    } else if (c < 0x20 || c >= 0x7F || c == '\\') {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      text += hex;
    } else {
      text.push_back(static_cast<char>(c));
    }
  }
  if (offset >= bytes.size()) {
    text += "[>> end]";
  }
  return text;
}

// Empty when equal; else where and how the replayed bytes first differ from the recorded ones.
std::string difference(const std::string& recorded, const std::string& replayed, bool is_wire) {
  if (recorded == replayed) {
    return "";
  }
  const auto split =
      std::mismatch(recorded.begin(), recorded.end(), replayed.begin(), replayed.end());
  const auto offset = static_cast<std::size_t>(split.first - recorded.begin());
  std::ostringstream text;
  text << "first difference at byte " << offset << " (recorded " << recorded.size()
       << " bytes, replayed " << replayed.size() << ")";
  if (is_wire) {
    text << "\n  recorded: " << excerpt(recorded, offset)
         << "\n  replayed: " << excerpt(replayed, offset);
  } else if (offset < recorded.size() && offset < replayed.size()) {
    char bytes[64];
    std::snprintf(bytes, sizeof bytes, ": recorded 0x%02X, replayed 0x%02X",
                  static_cast<unsigned char>(recorded[offset]),
                  static_cast<unsigned char>(replayed[offset]));
    text << bytes;
  }
  return text.str();
}

// Every difference between a recorded session and its replay, one failure each.
void compare_session(const std::string& where, const fs::path& recorded_dir,
                     const catalogue::SessionResult& replayed, const std::string& recorded_code) {
  if (!replayed.problem.empty()) {
    ADD_FAILURE() << where << ": " << replayed.problem << "\nlast screen:\n" << replayed.screen;
  }
  if (recorded_code != std::to_string(replayed.exit_code)) {
    ADD_FAILURE() << where << ": exit code " << replayed.exit_code << ", recorded "
                  << recorded_code;
  }
  const std::string wire_name = recorded_dir.filename().string() + ".wire";
  const std::string wire = catalogue::read_file(recorded_dir.parent_path() / wire_name);
  if (const std::string d = difference(wire, replayed.wire, true); !d.empty()) {
    ADD_FAILURE() << where << ", wire " << wire_name << ": " << d;
  }
  const catalogue::Files recorded = catalogue::read_files(recorded_dir);
  for (const auto& [name, bytes] : recorded) {
    const auto found = replayed.files.find(name);
    if (found == replayed.files.end()) {
      ADD_FAILURE() << where << ", file " << name << ": recorded, but missing after the replay";
    } else if (const std::string d = difference(bytes, found->second, false); !d.empty()) {
      ADD_FAILURE() << where << ", file " << name << ": " << d;
    }
  }
  for (const auto& [name, bytes] : replayed.files) {
    if (recorded.find(name) == recorded.end()) {
      ADD_FAILURE() << where << ", file " << name << ": left by the replay, but not recorded";
    }
  }
}

// The recorded exit code of each session, from lines "session N: CODE".
std::vector<std::string> recorded_exit_codes(const fs::path& scenario_dir) {
  std::istringstream lines(catalogue::read_file(scenario_dir / kExitCodes));
  std::vector<std::string> codes;
  std::string word;
  std::string code;
  while (lines >> word >> word >> code) {
    codes.push_back(code);
  }
  return codes;
}

// The starter the replay begins from: the recorded stable with the help file that ships in data/,
// so that a change to the shipped help text fails the replay until the catalogue is recorded again.
class ReplayStarter {
 public:
  ReplayStarter() {
    std::string pattern = (fs::temp_directory_path() / "trott-catalogue-starter-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("cannot make a temporary directory");
    }
    dir_ = pattern;
    for (const auto& entry : fs::directory_iterator(fs::path(TROTT_CATALOGUE_DIR) / kStarter)) {
      fs::copy_file(entry.path(), dir_ / entry.path().filename());
    }
    fs::copy_file(fs::path(TROTT_DATA_DIR) / "online.hlp", dir_ / "online.hlp",
                  fs::copy_options::overwrite_existing);
  }
  ~ReplayStarter() {
    std::error_code error;
    fs::remove_all(dir_, error);
  }
  ReplayStarter(const ReplayStarter&) = delete;
  ReplayStarter& operator=(const ReplayStarter&) = delete;
  const fs::path& dir() const { return dir_; }

 private:
  fs::path dir_;
};

TEST(CatalogueStarter, HoldsTheShippedHelpFile) {
  EXPECT_EQ(catalogue::read_file(fs::path(TROTT_CATALOGUE_DIR) / kStarter / "online.hlp"),
            catalogue::read_file(fs::path(TROTT_DATA_DIR) / "online.hlp"))
      << "data/online.hlp is not the help file the catalogue was recorded with: if the change is "
         "meant, record the catalogue again (make catalogue) in a commit of its own";
}

class Catalogue : public testing::TestWithParam<catalogue::Scenario> {};

TEST_P(Catalogue, ReplayMatchesTheRecording) {
  const catalogue::Scenario& scenario = GetParam();
  const fs::path root = TROTT_CATALOGUE_DIR;
  const fs::path scenario_dir = root / scenario.name;
  ASSERT_TRUE(fs::is_directory(scenario_dir)) << scenario.name << " was never recorded";
  const std::vector<std::string> codes = recorded_exit_codes(scenario_dir);
  ASSERT_EQ(codes.size(), scenario.sessions.size())
      << scenario.name << ": the recording has another number of sessions";
  const ReplayStarter starter;
  const auto results = catalogue::run_scenario(scenario, starter.dir());
  for (std::size_t k = 0; k < results.size(); ++k) {
    const std::string where = "scenario " + scenario.name + ", session " + session_dir(k);
    compare_session(where, scenario_dir / session_dir(k), results[k], codes[k]);
  }
}

std::string scenario_name(const testing::TestParamInfo<catalogue::Scenario>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, Catalogue, testing::ValuesIn(catalogue::scenarios()),
                         scenario_name);

// The starter directory every scenario begins from: a stable built by make_stable with a fixed
// seed from the shipped names, and the shipped help file.
bool record_starter(const fs::path& starter) {
  fs::remove_all(starter);
  fs::create_directories(starter);
  fs::copy_file(fs::path(TROTT_DATA_DIR) / "online.hlp", starter / "online.hlp");
  std::string tool = TROTT_MAKE_STABLE;
  std::string seed_option = "--seed";
  std::string seed = "1";
  std::string names = std::string(TROTT_DATA_DIR) + "/horse_names.txt";
  std::string stable = (starter / "horse.dat").string();
  char* argv[] = {tool.data(),  seed_option.data(), seed.data(),
                  names.data(), stable.data(),      nullptr};
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  pid_t child = -1;
  const int failed = posix_spawn(&child, tool.c_str(), &quiet, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&quiet);
  int status = 0;
  return failed == 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// Empty when the scenario ran its scripts to the end, twice alike; else what went wrong.
std::string check_recording(const catalogue::Scenario& scenario,
                            const std::vector<catalogue::SessionResult>& results,
                            const std::vector<catalogue::SessionResult>& again) {
  for (std::size_t k = 0; k < results.size(); ++k) {
    const std::string where = scenario.name + " session " + session_dir(k);
    if (!results[k].problem.empty()) {
      return where + ": " + results[k].problem + "\nlast screen:\n" + results[k].screen;
    }
    if (results[k].wire != again[k].wire || results[k].files != again[k].files ||
        results[k].exit_code != again[k].exit_code) {
      return where + " differs between two runs";
    }
  }
  return "";
}

void write_recording(const fs::path& dir, const std::vector<catalogue::SessionResult>& results) {
  fs::remove_all(dir);
  for (std::size_t k = 0; k < results.size(); ++k) {
    catalogue::write_file(dir / (session_dir(k) + ".wire"), results[k].wire);
    for (const auto& [name, bytes] : results[k].files) {
      catalogue::write_file(dir / session_dir(k) / name, bytes);
    }
  }
  catalogue::write_file(dir / kExitCodes, exit_codes_text(results));
}

// Runs every scenario twice and writes the catalogue only when every one ran to its end and both
// runs agree, so that nothing recorded depends on the temporary directory's name or on anything
// but the scripts and the start times. Folders of scenarios no longer listed are removed.
int record(const fs::path& root) {
  fs::create_directories(root);
  if (!record_starter(root / kStarter)) {
    std::fprintf(stderr, "catalogue: make_stable failed\n");
    return 1;
  }
  std::vector<std::vector<catalogue::SessionResult>> recordings;
  for (const catalogue::Scenario& scenario : catalogue::scenarios()) {
    recordings.push_back(catalogue::run_scenario(scenario, root / kStarter));
    const auto again = catalogue::run_scenario(scenario, root / kStarter);
    if (const std::string error = check_recording(scenario, recordings.back(), again);
        !error.empty()) {
      std::fprintf(stderr, "catalogue: %s\n", error.c_str());
      return 1;
    }
  }
  for (const auto& entry : fs::directory_iterator(root)) {
    if (entry.is_directory() && fs::exists(entry.path() / kExitCodes)) {
      fs::remove_all(entry.path());
    }
  }
  for (std::size_t n = 0; n < recordings.size(); ++n) {
    const catalogue::Scenario& scenario = catalogue::scenarios()[n];
    write_recording(root / scenario.name, recordings[n]);
    std::printf("%-16s %zu sessions  %s\n", scenario.name.c_str(), recordings[n].size(),
                scenario.covers.c_str());
  }
  catalogue::write_file(root / "README.md",
                        "Regenerated by `make catalogue` (tests/catalogue, catalogue_test --record "
                        "DIR), never edited by hand.\n");
  return 0;
}

int show(const std::string& name) {
  for (const catalogue::Scenario& scenario : catalogue::scenarios()) {
    if (scenario.name != name) {
      continue;
    }
    std::string pattern = (fs::temp_directory_path() / "trott-catalogue-show-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr || !record_starter(pattern)) {
      return 1;
    }
    const auto results = catalogue::run_scenario(scenario, pattern, true);
    fs::remove_all(pattern);
    for (std::size_t k = 0; k < results.size(); ++k) {
      std::printf("=== session %zu: exit code %d, %zu wire bytes %s\n%s", k + 1,
                  results[k].exit_code, results[k].wire.size(), results[k].problem.c_str(),
                  results[k].screen.c_str());
    }
    return 0;
  }
  std::fprintf(stderr, "catalogue: no scenario %s\n", name.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--record") {
    return record(argv[2]);
  }
  if (argc == 3 && std::string(argv[1]) == "--show") {
    return show(argv[2]);
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
