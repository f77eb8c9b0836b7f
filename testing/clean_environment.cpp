// The tests start from the same environment wherever they run: settings of the user's or
// the CI's own that change what the program does or shows (drive maps, printers, MX,
// NO_COLOR, a locale that is not UTF-8) are removed before any test, so they reach neither
// the code under test nor the programs the tests start. Tests set what they need.
#include <cstdlib>
#include <string>

namespace merlox::testing {
namespace {

struct CleanEnvironment {
  CleanEnvironment() {
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      const std::string drive = std::string("MERLOX_DRIVE_") + letter;
      ::unsetenv(drive.c_str());
      ::unsetenv((drive + "_SIZE").c_str());
    }
    for (const char* name : {"MERLOX_LPT1", "MERLOX_LPT2", "MERLOX_LPT3", "MX", "NO_COLOR",
                             "LC_ALL", "LC_CTYPE"}) {
      ::unsetenv(name);
    }
    ::setenv("LANG", "C.UTF-8", 1);
  }
};

const CleanEnvironment kCleanEnvironment;

}  // namespace
}  // namespace merlox::testing
