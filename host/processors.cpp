/*
 * Takes the processor count from the affinity mask as the default number of jobs, lets a valid
 * MERLOX_JOBS value replace it, and caps either at kMostJobs.
 */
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

int JobCount(const char* setting, int otherwise) {
  if (setting == nullptr) return otherwise;
  const std::string text(setting);
  // Up to four digits: a larger number is as many as the most.
  if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos) {
    return otherwise;
  }
  // At most four digits reach here, so stoi cannot throw; "0400" is decimal 400, capped to 8.
  const int jobs = std::stoi(text);
  return jobs >= 1 ? std::min(jobs, kMostJobs) : otherwise;
}

int JobsSetting(int otherwise) { return JobCount(std::getenv("MERLOX_JOBS"), otherwise); }

int JobCountFromEnvironment() { return JobsSetting(std::min(UsableProcessors(), kMostJobs)); }

}  // namespace merlox::host
