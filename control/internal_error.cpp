#include "control/internal_error.h"

#include <unistd.h>

#include <cerrno>
#include <exception>
#include <string>

#include "host/caret_notation.h"
#include "host/exit_hooks.h"

namespace merlox {
namespace {

void WriteLine(int fd, const std::string& line) {
  size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (!(n < 0 && errno == EINTR)) {
      return;
    }
  }
}

}  // namespace

int RunGuarded(const std::function<int()>& body, std::unique_ptr<host::Terminal>& terminal,
               int errFd) {
  std::string what;
  try {
    return body();
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
    what = "unknown exception";
  }
  host::RunCrashCleanup();
  // The terminal first, so that the line lands on the user's own screen in its own mode.
  if (terminal != nullptr) terminal->Restore(true);
  WriteLine(errFd, "merlox: internal error: " + host::CaretNotation(what) + "\n");
  return kInternalErrorStatus;
}

}  // namespace merlox
