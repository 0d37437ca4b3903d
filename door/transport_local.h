// The lines of the sysop's own terminal and of no caller: the local console, the line of a session
// that is still opening, and no caller at all.
#pragma once

#include <memory>

#include "transport.h"

namespace door {

// The sysop's terminal on standard input and output, in raw mode until restore().
std::unique_ptr<Transport> make_local_console();
// While the session opens (the configuration file is being read) there is no line yet: what is
// written then goes to standard error, and there are never any keys.
std::unique_ptr<Transport> make_startup_line();
// No caller at all, for a sysop's tool run from the shell: output goes nowhere, waits really wait,
// there are never any keys and the carrier never drops. The terminal is left alone.
std::unique_ptr<Transport> make_no_caller_line();
// Puts the local console's terminal settings back from a signal handler (async-signal-safe).
void restore_console_after_signal();

}  // namespace door
