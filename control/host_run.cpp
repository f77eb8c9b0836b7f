#include "control/host_run.h"

#include <unistd.h>

#include <iostream>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "control/check_run.h"
#include "dialogs/end_run.h"
#include "dos/dos.h"
#include "host/ansi_terminal.h"
#include "host/device_flush.h"
#include "host/drives.h"
#include "host/error_line.h"
#include "host/pc_speaker.h"
#include "host/printer.h"
#include "host/processors.h"
#include "host/progress_line.h"

namespace merlox {

int RunOnHost(const RunInput& input, host::FileSystem& fs, host::Clock& clock,
              std::unique_ptr<host::Terminal>& terminal) {
  int workingDirError = 0;
  const std::string workingDir = host::WorkingDirectory(&workingDirError);
  std::string refusal;
  std::map<char, host::DriveSetting> settings = host::DriveSettingsFromEnvironment(&refusal);
  RunInput started = input;
  started.workingDir = workingDir;
  started.jobs = host::DefaultJobCount();
  // An empty value sets nothing, as for the drives.
  if (const char* jobs = std::getenv("MERLOX_JOBS"); jobs != nullptr && *jobs != 0) {
    const std::optional<int> count = host::ParseJobCount(jobs);
    if (count) started.jobs = *count;
    if (!count && refusal.empty()) {
      refusal = std::string("MERLOX_JOBS is not a number from 1 to ") +
                std::to_string(host::kMostJobs) + " - " + jobs;
    }
  }
  if (!refusal.empty()) {
    // Refused before anything else: a run onto an unsized drive, or with another number
    // of files in flight, would not be the one asked for.
    host::WriteErrorLine(STDERR_FILENO, refusal);
    RunOutcome refused;
    refused.refused = true;
    return refused.ExitStatus();
  }
  // Everything is written through the flush, which notes what has to reach the device.
  host::DeviceFlush flush(fs);
  host::Drives drives(&flush, std::move(settings), workingDir, workingDirError);
  ErrorState error;
  Dos dos{&flush, &drives, &error, &flush};

  if (IsCheckRequest(input.arguments)) {
    // A check writes lines, not the screen: the terminal is never taken.
    std::unique_ptr<host::ProgressLine> progress = host::OpenProgressLine(STDERR_FILENO);
    CheckOutput output;
    output.out = input.standardOutput != nullptr ? input.standardOutput : &std::cout;
    output.error = [](const std::string& text) { host::WriteErrorLine(STDERR_FILENO, text); };
    output.progress = progress.get();
    const std::vector<std::string> dirs(input.arguments.begin() + 1, input.arguments.end());
    return RunCheck(dirs, flush, drives, clock, started.jobs, output);
  }

  terminal = host::OpenTerminal();
  std::unique_ptr<host::Speaker> speaker = host::OpenSpeaker(STDOUT_FILENO);
  host::HostPrinters printers(host::PrinterPathsFromEnvironment());
  Console console{terminal.get(), speaker.get(), &clock, {}};
  const int status = Run(console, dos, printers, started);
  // The final grid stays in the user's screen, the cursor below it: after an early end a
  // copy run's panel shows how far the run got.
  terminal->Restore(true);
  return status;
}

}  // namespace merlox
