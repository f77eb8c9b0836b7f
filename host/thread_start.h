#ifndef MERLOX_HOST_THREAD_START_H_
#define MERLOX_HOST_THREAD_START_H_

#include <functional>
#include <thread>

namespace merlox::host {

// Starts a thread of the program running `body`: the copy run's workers, the device
// flush's own thread and the verification's digest thread are started here, and nowhere
// else. Signals are for the run's
// thread, which holds them while a file is copied and owns the terminal: the new thread
// has every signal blocked from its first instruction on, blocked in the creator before
// the thread exists (and the creator's own mask put back after), so that none can land on
// it. The crash signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT) stay
// open: they come from the thread's own fault and are handled wherever they are raised.
std::thread StartThread(std::function<void()> body);

}  // namespace merlox::host

#endif  // MERLOX_HOST_THREAD_START_H_
