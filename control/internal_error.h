#ifndef MERLOX_CONTROL_INTERNAL_ERROR_H_
#define MERLOX_CONTROL_INTERNAL_ERROR_H_

#include <functional>
#include <memory>

#include "host/terminal.h"

namespace merlox {

// The status of a run that ended on an internal error.
constexpr int kInternalErrorStatus = 1;

// Runs the whole program, `body`, and returns its status. An exception that leaves it is
// the program's own fault, met nowhere else: the copy still being written (the file of
// host/exit_hooks.h) is removed, `terminal` is restored when it holds one (the screen kept
// as it stood), "merlox: internal error: WHAT" goes to `errFd` as one line, its control
// bytes in caret notation, and the status is kInternalErrorStatus.
int RunGuarded(const std::function<int()>& body, std::unique_ptr<host::Terminal>& terminal,
               int errFd);

}  // namespace merlox

#endif  // MERLOX_CONTROL_INTERNAL_ERROR_H_
