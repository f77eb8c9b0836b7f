#ifndef MERLOX_CONTROL_RUN_H_
#define MERLOX_CONTROL_RUN_H_

#include <optional>
#include <string>
#include <vector>

#include "dialogs/settings.h"
#include "dos/dos.h"
#include "host/printer.h"
#include "screen/console.h"

namespace merlox {

// What the process was started with.
struct RunInput {
  std::vector<std::string> arguments;   // the command line without the program's name
  std::optional<std::string> mxValue;   // the environment variable MX, when it is set
};

// The program's directory: the program path cut after its last "\", with the current
// drive's letter and ":" in front when it has no ":" ("C:" alone for no path).
std::string ProgramDirOf(const std::string& programPath, int currentDrive);

// The arguments as the command-line tail: "--help" or "-h" as the first argument asks
// for the help screen as "/H" does; anything else is the arguments joined by spaces.
std::string TailOf(const std::vector<std::string>& arguments);

// The whole run, from start-up to the normal end, after which the cursor is shown on the
// bottom row. Every early end shows its message and then throws EndOfRun (EndRun); the
// help screen ends the run the same way.
void Run(Console& console, Dos& dos, host::Printers& printers, const RunInput& input);

}  // namespace merlox

#endif  // MERLOX_CONTROL_RUN_H_
