#ifndef MERLOX_HOST_REAL_CLOCK_H_
#define MERLOX_HOST_REAL_CLOCK_H_

#include "host/terminal.h"

namespace merlox::host {

// Real waits with nanosleep, resumed after a signal for the time that is left.
class RealClock : public Clock {
 public:
  void Sleep(double milliseconds) override;
  double Now() const override;
};

// Milliseconds on the monotonic clock.
double MonotonicMilliseconds();

}  // namespace merlox::host

#endif  // MERLOX_HOST_REAL_CLOCK_H_
