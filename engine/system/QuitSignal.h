#pragma once
// SIGINT and SIGTERM as a request to quit: the handler only notes the signal, and the frame loop and
// long work (a level build) look at the note and end in an orderly way, saving what is to be saved. A
// second signal while the first is still being served ends the process at once.

namespace engine {

// Installs the handlers (once; later calls do nothing). Installed before SDL starts, they also keep
// SDL from installing its own.
void installQuitSignalHandlers();
// Whether a quit signal arrived since the handlers were installed.
[[nodiscard]] bool isQuitSignalled();
// The signal that arrived (SIGINT or SIGTERM), 0 when none.
[[nodiscard]] int quitSignalNumber();
// The conventional exit status after that signal: 128 + its number (130, 143).
[[nodiscard]] int quitSignalExitStatus();

// For tests: as if `signal` had arrived (0 forgets it).
void setQuitSignalForTesting(int signal);

}  // namespace engine
