// The program MERLOX (and MERLOX286, the same sources built for newer processors): picks
// the real host services and runs. The exit status says how the run went (Run); a signal
// that ends the process gives 128 + its number.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "control/internal_error.h"
#include "control/run.h"
#include "dos/dos.h"
#include "host/ansi_terminal.h"
#include "host/caret_notation.h"
#include "host/drives.h"
#include "host/file_system.h"
#include "host/pc_speaker.h"
#include "host/printer.h"
#include "host/real_clock.h"

namespace {

// Host code: the process's working directory as a host path ("/" when it cannot be read,
// for example after it was removed).
// The name the program was started under, without its directory.
std::string ProgramName(const char* argv0) {
  std::string name = argv0 != nullptr ? argv0 : "";
  size_t slash = name.rfind('/');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  return name.empty() ? "merlox" : merlox::host::CaretNotation(name);
}

// The whole program; `terminal` is kept by the caller, so that an internal error can still
// put it back.
int RunProgram(int argc, char** argv, std::unique_ptr<merlox::host::Terminal>& terminal) {
  using namespace merlox;
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (!arguments.empty() && arguments[0] == "--version") {
    std::cout << ProgramName(argc > 0 ? argv[0] : nullptr) << " (" << kProductTitle << ")\n";
    return 0;
  }

  RunInput input;
  input.arguments = arguments;
  input.standardOutput = &std::cout;
  if (const char* mx = std::getenv("MX")) input.mxValue = mx;

  host::PosixFileSystem fs;
  int workingDirError = 0;
  const std::string workingDir = host::WorkingDirectory(&workingDirError);
  host::Drives drives(&fs, host::DriveSettingsFromEnvironment(), workingDir, workingDirError);
  ErrorState error;
  Dos dos{&fs, &drives, &error};

  terminal = host::OpenTerminal();
  std::unique_ptr<host::Speaker> speaker = host::OpenSpeaker(STDOUT_FILENO);
  host::RealClock clock;
  host::HostPrinters printers(host::PrinterPathsFromEnvironment());
  Console console{terminal.get(), speaker.get(), &clock, {}};
  const int status = Run(console, dos, printers, input);
  // The final grid stays in the user's screen, the cursor below it: after an early end a
  // copy run's panel shows how far the run got.
  terminal->Restore(true);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  std::unique_ptr<merlox::host::Terminal> terminal;
  return merlox::RunGuarded([&] { return RunProgram(argc, argv, terminal); }, terminal,
                            STDERR_FILENO);
}
