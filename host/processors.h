#ifndef MERLOX_HOST_PROCESSORS_H_
#define MERLOX_HOST_PROCESSORS_H_

#include <optional>
#include <string>

namespace merlox::host {

// The most files a copy run keeps in flight at once.
constexpr int kMostJobs = 8;

// The processors this process may run on (its affinity mask); 1 when it cannot be read.
int UsableProcessors();

// The number of files in flight that `text` (a setting such as MERLOX_JOBS) gives: a whole
// number from 1 to kMostJobs, in decimal digits alone; nullopt for anything else (0, 9, a
// sign, a blank, a word, an empty text).
std::optional<int> ParseJobCount(const std::string& text);

// The number of files in flight when nothing sets it: the usable processors, at most
// kMostJobs.
int DefaultJobCount();

}  // namespace merlox::host

#endif  // MERLOX_HOST_PROCESSORS_H_
