#ifndef MERLOX_HOST_EXIT_HOOKS_H_
#define MERLOX_HOST_EXIT_HOOKS_H_

namespace merlox::host {

// A file to remove if the process is ended by a signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT
// or a crash) before the file is complete, such as a copy still being written. One path
// at a time; nullptr clears it. The path is copied into a fixed buffer (up to 4095
// bytes; a longer path is not registered).
void SetCrashCleanupPath(const char* path);
// Removes the registered file, if any. Async-signal-safe: the terminal's signal handler
// calls it before putting the terminal back and ending the process.
void RunCrashCleanup();

}  // namespace merlox::host

#endif  // MERLOX_HOST_EXIT_HOOKS_H_
