/*
 * Builds the parts of hidden file names from what the kernel reports under /proc, read anew at
 * each call.
 */
#include "testing/own_files.h"

#include "testing/temp_dir.h"

namespace merlox::testing {

std::string ThisBootId() {
  std::string boot;
  for (char c : ReadFile("/proc/sys/kernel/random/boot_id")) {
    if (c != '-' && c != '\n') boot += c;
  }
  return boot;
}

// stoll stops at the trailing newline: "32768" gives 32769.
int64_t EndedProcessId() { return std::stoll(ReadFile("/proc/sys/kernel/pid_max")) + 1; }

std::string OwnStem(int64_t pid, const std::string& letters) {
  return ".~mx" + letters + "." + std::to_string(pid) + "." + ThisBootId();
}

}  // namespace merlox::testing
