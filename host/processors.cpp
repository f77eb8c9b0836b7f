#include "host/processors.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace merlox::host {

int UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

int JobCount(const char* setting) {
  if (setting != nullptr && *setting != '\0') {
    const std::string text(setting);
    if (text.find_first_not_of("0123456789") == std::string::npos && text.size() <= 4) {
      const int jobs = std::stoi(text);
      if (jobs >= 1) return std::min(jobs, kMostJobs);
    }
  }
  return std::min(UsableProcessors(), kMostJobs);
}

int JobCountFromEnvironment() { return JobCount(std::getenv("MERLOX_JOBS")); }

}  // namespace merlox::host
