#include "control/internal_error.h"

#include <exception>
#include <string>

#include "host/error_line.h"
#include "host/exit_hooks.h"

namespace merlox {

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
  host::WriteErrorLine(errFd, "internal error: " + what);
  return kInternalErrorStatus;
}

}  // namespace merlox
