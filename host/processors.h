#ifndef MERLOX_HOST_PROCESSORS_H_
#define MERLOX_HOST_PROCESSORS_H_

namespace merlox::host {

// The most files a copy run keeps in flight at once.
constexpr int kMostJobs = 8;

// The processors this process may run on (its affinity mask); 1 when it cannot be read.
int UsableProcessors();

// How many files the copy run keeps in flight: `setting` (the value of MERLOX_JOBS) when
// it is a whole number from 1 on, at most kMostJobs; otherwise (unset, empty, anything
// else) the usable processors, at most kMostJobs.
int JobCount(const char* setting);

// JobCount of the environment's MERLOX_JOBS.
int JobCountFromEnvironment();

}  // namespace merlox::host

#endif  // MERLOX_HOST_PROCESSORS_H_
