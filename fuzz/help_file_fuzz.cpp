// The help file loader over any file: it loads the image or gives an error text, never
// more, and a loaded image is the 25 rows of 80 cells after the header.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "control/help_screen.h"
#include "control/machine_values.h"
#include "screen/console.h"
#include "testing/dos_fixture.h"
#include "testing/memory_terminal.h"

namespace {

// One directory for the whole fuzzing run, removed at its end.
struct HelpDir {
  HelpDir() {
    char pattern[] = "/tmp/merlox-fuzz-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) __builtin_trap();
    path = pattern;
  }
  ~HelpDir() {
    ::unlink((path + "/MX.HLP").c_str());
    ::rmdir(path.c_str());
  }
  std::string path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static HelpDir dir;
  {
    std::ofstream out(dir.path + "/MX.HLP", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  merlox::testing::DosWorld world;
  merlox::host::MemoryTerminal terminal;
  merlox::host::ManualClock clock;
  merlox::host::MemorySpeaker speaker(&clock);
  merlox::Console console{&terminal, &speaker, &clock, {}};
  merlox::MachineValues machine;
  merlox::HelpScreen help;
  const std::string error =
      merlox::PrepareHelp(console, world.dos, machine, dir.path, help);
  if (error.empty() && help.helpImage.empty()) __builtin_trap();
  if (!error.empty() && !help.helpImage.empty()) __builtin_trap();
  return 0;
}
