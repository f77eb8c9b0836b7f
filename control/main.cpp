// The program MERLOX (and MERLOX286, the same sources built for newer processors): picks
// the real host services and runs. The exit status says how the run went (Run); a signal
// that ends the process gives 128 + its number.

#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "control/host_run.h"
#include "control/internal_error.h"
#include "control/run.h"
#include "host/caret_notation.h"
#include "host/file_system.h"
#include "host/real_clock.h"

namespace {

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
  if (const char* home = std::getenv("HOME")) input.homeDir = home;

  host::PosixFileSystem fs;
  host::RealClock clock;
  return RunOnHost(input, fs, clock, terminal);
}

}  // namespace

int main(int argc, char** argv) {
  std::unique_ptr<merlox::host::Terminal> terminal;
  return merlox::RunGuarded([&] { return RunProgram(argc, argv, terminal); }, terminal,
                            STDERR_FILENO);
}
