// tt_dos setup DIR: makes DIR a working door directory from the installed shared files. It writes
// door.cfg, online.hlp, install-xtrn.ini, a fresh horse.dat, empty bulletins and logrotate rules
// for its log, names each file it wrote, and refuses, changing nothing, when any of them is
// already there.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace app {

// Where setup takes its files from.
struct SetupSources {
  std::filesystem::path shared_dir;   // door.cfg, online.hlp, install-xtrn.ini, horse_names.txt
  std::filesystem::path program_dir;  // tt_dos and make_bulletin, for install-xtrn.ini's commands
};

// Makes DIR (and its parents) when missing and writes its files; reports on out and err.
// Returns the exit code: 0 done, 1 refused or failed (nothing is left behind).
int run_setup(const std::filesystem::path& dir, const SetupSources& sources, std::FILE* out,
              std::FILE* err);

// logrotate rules for the log of the door directory dir (log_file as door.cfg names it).
std::string logrotate_rules(const std::filesystem::path& dir, const std::string& log_file);

// install-xtrn.ini for a door directory: "./tt_dos" and "./make_bulletin" become the programs in
// program_dir, since the directory setup makes holds no programs of its own.
std::string point_at_programs(std::string text, const std::filesystem::path& program_dir);

}  // namespace app
