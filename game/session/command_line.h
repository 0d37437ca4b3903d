// The command line: keywords LOCAL, HELP and edit, and the configuration file's path.
#pragma once

namespace game {

// Applies the command line to od_control; returns 1 when the editors were chosen. With no argument,
// or HELP anywhere, prints the usage and ends the program with exit code 0.
char ProcessCmdLine(int ac, char** av);

// True when the first argument is the keyword "check" (any letter case): the sysop's data check,
// which main runs instead of a session.
bool is_check_command(int ac, char** av);

// Prints the usage text on standard output and exits with code 0.
[[noreturn]] void CommandLineHelp();

}  // namespace game
