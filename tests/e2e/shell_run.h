// The real tt_dos run from the shell as a sysop runs it, in a directory, with no BBS variables set
// and nothing on its standard input: what it wrote to standard output and to standard error, and
// its exit code.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#ifndef TT_DOS_PATH
#error "TT_DOS_PATH names the game"
#endif

namespace e2e {

struct Output {
  int code = -1;
  std::string text;  // standard output
  std::string err;   // standard error
};

inline std::string file_text(const std::filesystem::path& path) {
  std::ostringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return text.str();
}

// tt_dos with args in dir. Standard error goes through a file beside the test's temporary files,
// never into dir, whose files the program may judge.
inline Output run_tt_dos(const std::filesystem::path& dir, const std::string& args) {
  const std::filesystem::path err_file =
      std::filesystem::temp_directory_path() / ("tt_dos_stderr_" + std::to_string(getpid()));
  const std::string command = "cd '" + dir.string() + "' && env -u BBS -u TASK -u BBSDEV_DRP '" +
                              TT_DOS_PATH + "' " + args + " </dev/null 2>'" + err_file.string() +
                              "'";
  Output out;
  std::FILE* pipe = popen(command.c_str(), "r");
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    out.text.append(buffer, n);
  }
  const int status = pclose(pipe);
  out.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  out.err = file_text(err_file);
  std::filesystem::remove(err_file);
  return out;
}

}  // namespace e2e
