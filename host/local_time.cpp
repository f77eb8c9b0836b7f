/*
 * Converts epoch seconds to local time and reads the system clock.
 */
#include "host/local_time.h"

#include <time.h>

namespace merlox::host {

bool LocalTime(int64_t seconds, std::tm* out) {
  // localtime_r need not read the zone itself, so the static's initializer does it before the
  // first conversion.
  static const bool zoneRead = [] {
    ::tzset();
    return true;
  }();
  (void)zoneRead;
  std::time_t t = static_cast<std::time_t>(seconds);
  return ::localtime_r(&t, out) != nullptr;
}

int64_t NowSeconds() { return static_cast<int64_t>(::time(nullptr)); }

}  // namespace merlox::host
