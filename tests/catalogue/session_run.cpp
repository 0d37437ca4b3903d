// Running a catalogue session: a child process is forked for every session, so that each one
// starts with the program's variables as a fresh tt_dos has them, and builds the test harness
// there. The child copies the scenario's files into the harness's own temporary directory, runs
// tt_dos's main with the command line "local" (or "local edit"), and hands back the wire, the exit
// code and the files through a scratch directory of the parent's.
#include "catalogue/catalogue.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/harness.h"

int tt_dos_main(int argc, char** argv);  // game/main.cpp, compiled under this name

namespace catalogue {
namespace fs = std::filesystem;

namespace {

// Child exit statuses besides 0.
constexpr int kChildBroke = 70;

// Each entry keeps its path relative to from, so from/temp/1.dat lands at to/temp/1.dat. A file
// already in to is overwritten, one that exists only there stays, and anything that is neither a
// directory nor a regular file is skipped.
void copy_tree(const fs::path& from, const fs::path& to) {
  for (const auto& entry : fs::recursive_directory_iterator(from)) {
    const fs::path target = to / fs::relative(entry.path(), from);
    if (entry.is_directory()) {
      fs::create_directories(target);
    } else if (entry.is_regular_file()) {
      fs::create_directories(target.parent_path());
      fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing);
    }
  }
}

// Emptying dir first makes deletions carry over: a file missing from from is gone from dir too,
// which copy_tree alone would not achieve.
void replace_tree(const fs::path& dir, const fs::path& from) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  copy_tree(from, dir);
}

// The session itself, inside the child. Writes wire, exit_code, problem and screen into out_dir.
void run_in_child(const Session& session, const fs::path& work_dir, const fs::path& out_dir,
                  bool traces) {
  test::Harness h(session.caller);
  std::string trace;
  if (traces) {
    h.set_step_observer([&](const std::string& screen) {
      // Steps are used up in order, so the size less the steps left is the index of the next one:
      // with 5 steps and 2 left it is 3, the fourth step.
      const Step& next = session.steps[session.steps.size() - h.steps_left()];
      trace += "--- at " + std::to_string(h.now_ms()) + " ms, before \"" + next.text + "\":\n";
      trace += screen;
    });
  }
  h.set_calendar_time(session.start_s);
  copy_tree(work_dir, h.dir());
  for (const Step& step : session.steps) {
    if (step.hangs_up) {
      h.hang_up_in_turn(step.text, step.after_ms);
    } else {
      h.type_in_turn(step.text, step.keys, step.after_ms);
    }
  }
  // The arguments live in named strings because argv needs writable char pointers that stay valid
  // for the whole run.
  std::string program = "tt_dos";
  std::string local = "local";
  std::string edit = "edit";
  char* argv[] = {program.data(), local.data(), edit.data(), nullptr};
  // argv[argc] must be null either way, so without the editor "edit" is replaced by the
  // terminator.
  const int argc = session.is_editor ? 3 : 2;
  if (!session.is_editor) {
    argv[2] = nullptr;
  }
  int main_result = 0;
  int exit_code = h.run([&] { main_result = tt_dos_main(argc, argv); });
  // -1 from run means that no exit code was given, so the value tt_dos_main returned is taken
  // instead.
  if (exit_code == -1) {
    exit_code = main_result;
  }
  std::string problem;
  if (h.steps_left() > 0) {
    const Step& next = session.steps[session.steps.size() - h.steps_left()];
    problem = "the script stopped with " + std::to_string(h.steps_left()) +
              " steps left; the next one waits for \"" + next.text + "\"";
  }
  // Test failures recorded in the child stay in its own memory, so they reach the parent only as
  // text in the problem file.
  if (testing::Test::HasFailure()) {
    problem += problem.empty() ? "" : "; ";
    problem += "the harness reported a failure";
  }
  write_file(out_dir / "wire", h.wire());
  write_file(out_dir / "exit_code", std::to_string(exit_code));
  write_file(out_dir / "problem", problem);
  const bool is_stuck = !h.screen_at_idle_limit().empty();
  write_file(out_dir / "screen", trace + (is_stuck ? h.screen_at_idle_limit() : h.screen_dump()));
  // The next session of a scenario starts from these files. An exception before this step leaves
  // work_dir as the session found it.
  replace_tree(work_dir, h.dir());
}

}  // namespace

Session& Session::on(std::string_view text, std::string_view keys, std::int64_t after_ms) {
  steps.push_back({std::string(text), std::string(keys), false, after_ms});
  return *this;
}

Session& Session::hang_up_on(std::string_view text, std::int64_t after_ms) {
  steps.push_back({std::string(text), std::string(), true, after_ms});
  return *this;
}

SessionResult run_session(const Session& session, const fs::path& work_dir, bool traces) {
  // mkdtemp overwrites the X's in place, so pattern afterwards holds the name of the directory
  // made.
  std::string pattern = (fs::temp_directory_path() / "trott-catalogue-out-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a temporary directory");
  }
  const fs::path out_dir = pattern;
  // Text still buffered at the fork would be copied into the child and printed twice.
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = fork();
  if (child < 0) {
    throw std::runtime_error("fork failed");
  }
  if (child == 0) {
    int status = 0;
    // No exception may leave this block, or the child would unwind into its copy of the caller's
    // frames and carry on as a second test process.
    try {
      run_in_child(session, work_dir, out_dir, traces);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "catalogue session: %s\n", error.what());
      status = kChildBroke;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    // _exit skips the exit handlers and static destructors inherited from the parent. It does not
    // flush stdio either, hence the two calls before it.
    _exit(status);
  }
  int status = 0;
  waitpid(child, &status, 0);
  SessionResult result;
  // The output files are read only after a clean exit with status 0. A child that ended with
  // kChildBroke gives "the session's process failed", one killed by signal 11 gives "died of
  // signal 11".
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    result.problem = WIFSIGNALED(status) ? "the session's process died of signal " +
                                               std::to_string(WTERMSIG(status))
                                         : "the session's process failed";
  } else {
    result.wire = read_file(out_dir / "wire");
    result.exit_code = std::stoi(read_file(out_dir / "exit_code"));
    result.problem = read_file(out_dir / "problem");
    result.screen = read_file(out_dir / "screen");
  }
  result.files = read_files(work_dir);
  fs::remove_all(out_dir);
  return result;
}

// All sessions share one work_dir, so their order matters and each result's files show the state
// after that session. A session with a problem does not stop the later ones, and starter_dir is
// only read.
std::vector<SessionResult> run_scenario(const Scenario& scenario, const fs::path& starter_dir,
                                        bool traces) {
  std::string pattern = (fs::temp_directory_path() / "trott-catalogue-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a temporary directory");
  }
  const fs::path work_dir = pattern;
  copy_tree(starter_dir, work_dir);
  std::vector<SessionResult> results;
  for (const Session& session : scenario.sessions) {
    results.push_back(run_session(session, work_dir, traces));
  }
  fs::remove_all(work_dir);
  return results;
}

// Keys are paths relative to dir with forward slashes, such as "temp/1.dat". Directories get no
// entry of their own.
Files read_files(const fs::path& dir) {
  Files files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) {
      files[fs::relative(entry.path(), dir).generic_string()] = read_file(entry.path());
    }
  }
  return files;
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void write_file(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

}  // namespace catalogue
