#ifndef MERLOX_HOST_PROCESSORS_H_
#define MERLOX_HOST_PROCESSORS_H_

namespace merlox::host {

// The most files a copy run keeps in flight at once.
constexpr int kMostJobs = 8;

// The processors this process may run on (its affinity mask); 1 when it cannot be read.
int UsableProcessors();

// How many files the copy run keeps in flight, from `setting` (a value of MERLOX_JOBS, or
// null): a whole number from 1 on, at most kMostJobs; `otherwise` for anything else
// (unset, empty, 0, words).
int JobCount(const char* setting, int otherwise);

// JobCount of the environment's MERLOX_JOBS, `otherwise` when it gives none.
int JobsSetting(int otherwise);

// The program's number of files in flight: MERLOX_JOBS, or by default the usable
// processors, at most kMostJobs.
int JobCountFromEnvironment();

}  // namespace merlox::host

#endif  // MERLOX_HOST_PROCESSORS_H_
