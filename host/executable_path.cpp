#include <climits>
#include <unistd.h>

#include "host/drives.h"

namespace merlox::host {

std::string ExecutablePath() {
  char buffer[PATH_MAX];
  ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
  // A result that fills the buffer may have been cut short.
  if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer) return "";
  return std::string(buffer, static_cast<size_t>(length));
}

}  // namespace merlox::host
