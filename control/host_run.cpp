#include "control/host_run.h"

#include <unistd.h>

#include <string>

#include "dos/dos.h"
#include "host/ansi_terminal.h"
#include "host/device_flush.h"
#include "host/drives.h"
#include "host/pc_speaker.h"
#include "host/printer.h"

namespace merlox {

int RunOnHost(const RunInput& input, host::FileSystem& fs, host::Clock& clock,
              std::unique_ptr<host::Terminal>& terminal) {
  int workingDirError = 0;
  const std::string workingDir = host::WorkingDirectory(&workingDirError);
  // Everything is written through the flush, which notes what has to reach the device.
  host::DeviceFlush flush(fs);
  host::Drives drives(&flush, host::DriveSettingsFromEnvironment(), workingDir, workingDirError);
  ErrorState error;
  Dos dos{&flush, &drives, &error, &flush};

  terminal = host::OpenTerminal();
  std::unique_ptr<host::Speaker> speaker = host::OpenSpeaker(STDOUT_FILENO);
  host::HostPrinters printers(host::PrinterPathsFromEnvironment());
  Console console{terminal.get(), speaker.get(), &clock, {}};
  const int status = Run(console, dos, printers, input);
  // The final grid stays in the user's screen, the cursor below it: after an early end a
  // copy run's panel shows how far the run got.
  terminal->Restore(true);
  return status;
}

}  // namespace merlox
