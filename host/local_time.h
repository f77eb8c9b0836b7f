#ifndef MERLOX_HOST_LOCAL_TIME_H_
#define MERLOX_HOST_LOCAL_TIME_H_

#include <cstdint>
#include <ctime>

namespace merlox::host {

// The local time of a moment in seconds since the epoch; false when it cannot be
// expressed. The time zone is read once per run, not for every time stamp.
bool LocalTime(int64_t seconds, std::tm* out);

// The current moment of the system clock, in seconds since the epoch.
int64_t NowSeconds();

}  // namespace merlox::host

#endif  // MERLOX_HOST_LOCAL_TIME_H_
