// The command line: the door's keywords LOCAL, HELP and edit with the configuration file's path,
// and the sysop's commands that run before any door session (--help, --version, setup).
#pragma once

#include <cstdio>

namespace game {

// What the command line asks for, decided before the door session opens.
enum class Command : unsigned char {
  Door,      // the game or the editors: ProcessCmdLine takes over (no argument prints its usage)
  Usage,     // --help or -h anywhere: the sysop's usage text, exit code 0
  Version,   // --version anywhere: "tt_dos (Trottarine) VERSION", exit code 0
  Setup,     // setup DIR: make DIR a door directory
  Check,     // check [--repair] [CONFIG]: the data check; its own arguments follow "check"
  BadUsage,  // a sysop's command with missing or extra words; the problem is in ParsedCommand
};

struct ParsedCommand {
  Command command = Command::Door;
  const char* dir = nullptr;      // Setup: the directory to make
  const char* problem = nullptr;  // BadUsage: what is wrong, for the message
};

// Sorts the command line into the door's own keywords and the sysop's commands.
ParsedCommand parse_command(int ac, char** av);

// Prints the sysop's usage text: every command, the configuration file and the BBS variable.
void print_usage(std::FILE* out);

// Applies the command line to od_control; returns 1 when the editors were chosen. With no argument,
// or HELP anywhere, prints the usage and ends the program with exit code 0 (od_exit, so it is
// called inside door::run_session, before any session opens).
char ProcessCmdLine(int ac, char** av);

// Prints the usage text on standard output and ends the program through od_exit(0).
void CommandLineHelp();

}  // namespace game
