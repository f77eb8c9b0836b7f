#ifndef MERLOX_CONTROL_HOST_RUN_H_
#define MERLOX_CONTROL_HOST_RUN_H_

#include <memory>

#include "control/run.h"
#include "host/file_system.h"
#include "host/terminal.h"

namespace merlox {

// The whole run over the services of the process, with the file system and the clock
// chosen by the caller (the program takes the real ones, a test program its doubles):
// the drive map from the environment over `fs` and the process's working directory, the
// terminal, the speaker and the printers. `terminal` receives the terminal, so that the
// caller can still put it back after an internal error. At the end the final grid stays
// in the user's screen. The copy run keeps MERLOX_JOBS files in flight (by default the
// usable processors, at most host::kMostJobs). Returns the exit status (Run); 2, with its
// line on standard error and nothing else done, for a drive size that does not parse or a
// MERLOX_JOBS that is not a number from 1 to 8 (an empty value sets nothing).
int RunOnHost(const RunInput& input, host::FileSystem& fs, host::Clock& clock,
              std::unique_ptr<host::Terminal>& terminal);

}  // namespace merlox

#endif  // MERLOX_CONTROL_HOST_RUN_H_
