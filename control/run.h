#ifndef MERLOX_CONTROL_RUN_H_
#define MERLOX_CONTROL_RUN_H_

#include <optional>
#include <ostream>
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
  // The process's working directory as a host path: relative host paths among the
  // arguments start there.
  std::string workingDir = {};
  // The environment variable HOME: a log name given as "~/..." after "/L@", which the
  // shell leaves as it is, starts there. Empty when it is not set.
  std::string homeDir = {};
  // Standard output: the help's text goes here when nothing is drawn. None in tests that
  // do not read it.
  std::ostream* standardOutput = nullptr;
  // How many files the copy run keeps in flight at once (CopyContext::jobs).
  int jobs = 1;
};

// The arguments the command text is made of: "--help" or "-h" as the first argument
// asks for the help screen as "/H" does; anything else is the arguments as they are.
std::vector<std::string> CommandArguments(const std::vector<std::string>& arguments);

// The line of a run without a terminal that would take its command from MX: the value
// cannot be confirmed there, so the run ends with status 1.
extern const char kMxNeedsTerminal[];

// The whole run, from start-up to its end; returns the exit status. After the normal end
// the cursor is shown on the bottom row. Every early end shows its message and then ends
// the run (EndRun), which unwinds to here; the help screen ends the run the same way.
// Status 0: the run did what was asked (the help screen included); 1: something was not
// done (an early end, nothing matched, a file or step that failed, a missing help file);
// 2: the command was refused by the resolution of source and destination or by the
// option pass. A run with status 1 leaves on standard error, after the display, every
// line that the same run without a terminal writes there, in the same order
// (Terminal::TellReportsAtEnd). Host paths among the arguments are read as drive paths first
// (ReadHostPaths). A run that does not end with 0 tells on standard error, after the
// display, what to do about the arguments that ReadHostPaths gave hints for (one that
// looked like a host path but named nothing, a destination to create, one written as
// another program's option); one refused with more names than a source and a
// destination says to quote a wildcard, unless an argument was such an option; an
// option element refused that is a directory of the root says how to write it.
int Run(Console& console, Dos& dos, host::Printers& printers, const RunInput& input);

}  // namespace merlox

#endif  // MERLOX_CONTROL_RUN_H_
