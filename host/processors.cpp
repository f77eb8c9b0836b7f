/*
 * Works out how many files may be in flight: the default is the affinity count capped at
 * kMostJobs, while a setting outside the range is refused, not clamped.
 */
#include "host/processors.h"

#include <sched.h>

#include <algorithm>

namespace merlox::host {

int UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

std::optional<int> ParseJobCount(const std::string& text) {
  // In "08" this is index 1, the last character, so it passes; in "10" it is 0 and the text is
  // refused.
  const size_t first = text.find_first_not_of('0');
  // Leading zeros aside, one digit: no run of digits can overflow.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
      first == std::string::npos || first + 1 != text.size()) {
    return std::nullopt;
  }
  const int jobs = text[first] - '0';
  if (jobs < 1 || jobs > kMostJobs) return std::nullopt;
  return jobs;
}

int DefaultJobCount() { return std::min(UsableProcessors(), kMostJobs); }

}  // namespace merlox::host
