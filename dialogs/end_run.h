#ifndef MERLOX_DIALOGS_END_RUN_H_
#define MERLOX_DIALOGS_END_RUN_H_

namespace merlox {

// Thrown by EndRun and caught only by the program's main: unwinding closes every open
// file and restores the terminal through their owners, then the process ends with 0.
struct EndOfRun {};

// Ends the run at once, from wherever the failure was met. The screen is left unchanged.
[[noreturn]] inline void EndRun() { throw EndOfRun{}; }

}  // namespace merlox

#endif  // MERLOX_DIALOGS_END_RUN_H_
