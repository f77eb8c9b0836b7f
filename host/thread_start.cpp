/*
 * Holds a mask of all but the crash signals on the caller just while the thread is created.
 */
#include "host/thread_start.h"

#include <signal.h>

#include <utility>

namespace merlox::host {
namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT};

}  // namespace

std::thread StartThread(std::function<void()> body) {
  sigset_t blocked, previous;
  // This includes SIGKILL and SIGSTOP, but the system ignores requests to block those.
  sigfillset(&blocked);
  for (int sig : kCrashSignals) sigdelset(&blocked, sig);
  ::pthread_sigmask(SIG_SETMASK, &blocked, &previous);
  // A new thread begins with its creator's mask.
  std::thread thread(std::move(body));
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return thread;
}

}  // namespace merlox::host
