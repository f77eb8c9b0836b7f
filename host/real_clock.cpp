/*
 * Splits a millisecond count into whole seconds and nanoseconds for nanosleep, and turns
 * CLOCK_MONOTONIC readings back into fractional milliseconds.
 */
#include "host/real_clock.h"

#include <cerrno>
#include <ctime>

namespace merlox::host {

void RealClock::Sleep(double milliseconds) {
  if (milliseconds <= 0) return;
  struct timespec left;
  left.tv_sec = static_cast<time_t>(milliseconds / 1000);
  left.tv_nsec = static_cast<long>((milliseconds - left.tv_sec * 1000.0) * 1e6);
  // nanosleep rejects a tv_nsec of a full second, which rounding could produce.
  if (left.tv_nsec >= 1000000000L) left.tv_nsec = 999999999L;
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

double RealClock::Now() const { return MonotonicMilliseconds(); }

double MonotonicMilliseconds() {
  struct timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

}  // namespace merlox::host
