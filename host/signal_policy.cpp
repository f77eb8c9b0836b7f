#include "host/signal_policy.h"

#include <pthread.h>
#include <signal.h>

#include <cerrno>

#include "host/exit_hooks.h"

namespace merlox::host {
namespace {

const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
const int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};

// Read inside the handlers: plain function pointers, set before the handlers can run.
void (*volatile giveBack)() = nullptr;
void (*volatile takeAgain)() = nullptr;
void (*volatile endedBy)(int) = nullptr;
volatile sig_atomic_t repaint = 0;
// While one file is copied (holdDepth > 0) an ending signal is only noted in heldSignal;
// it acts when the file is done. Only the main flow changes holdDepth; the handler reads it.
volatile sig_atomic_t holdDepth = 0;
volatile sig_atomic_t heldSignal = 0;
// How many of the holds let a second ending signal through.
volatile sig_atomic_t urgentDepth = 0;
void (*volatile flushOnEnd)() = nullptr;
void (*beforeHeldEnd)() = nullptr;
bool inBeforeHeldEnd = false;

bool IsEndingSignal(int sig) {
  for (int ending : kEndingSignals) {
    if (sig == ending) return true;
  }
  return false;
}

// The flush of an ending signal, with the ending signals let through meanwhile.
void FlushBeforeEnd() {
  if (flushOnEnd == nullptr) return;
  sigset_t ending;
  sigemptyset(&ending);
  for (int sig : kEndingSignals) sigaddset(&ending, sig);
  ::sigprocmask(SIG_UNBLOCK, &ending, nullptr);
  flushOnEnd();
  ::sigprocmask(SIG_BLOCK, &ending, nullptr);
}

void OnEndingSignal(int sig) {
  const bool ending = IsEndingSignal(sig);
  const bool atOnce = holdDepth > 0 && urgentDepth > 0 && heldSignal != 0;
  if (holdDepth > 0 && ending && !atOnce) {
    if (heldSignal == 0) heldSignal = sig;
    return;
  }
  const int savedErrno = errno;
  RunCrashCleanup();
  if (ending && !atOnce) FlushBeforeEnd();
  if (giveBack != nullptr) giveBack();
  if (endedBy != nullptr) endedBy(sig);
  // The default action ends the process as the signal would have; the signal is blocked
  // in its handler, so it acts as soon as the handler returns (a crash re-faults).
  ::signal(sig, SIG_DFL);
  ::raise(sig);
  errno = savedErrno;
}

void OnResize(int) { repaint = 1; }

void OnStop(int sig) {
  const int savedErrno = errno;
  if (giveBack != nullptr) giveBack();
  ::signal(sig, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, sig);
  ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  ::raise(sig);
  // Continued.
  struct sigaction action = {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = OnStop;
  ::sigaction(sig, &action, nullptr);
  if (takeAgain != nullptr) takeAgain();
  errno = savedErrno;
}

}  // namespace

void InstallSignalPolicy(const TerminalSignalHooks& hooks) {
  giveBack = hooks.giveBack;
  takeAgain = hooks.takeAgain;
  endedBy = hooks.endedBy;
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction action = {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = OnEndingSignal;
  for (int sig : kCrashSignals) ::sigaction(sig, &action, nullptr);
  // A held signal returns from its handler: the call it came in goes on as if it had not.
  // Every other ending signal is blocked while one is handled, so two cannot interleave.
  action.sa_flags = SA_RESTART;
  for (int sig : kEndingSignals) sigaddset(&action.sa_mask, sig);
  for (int sig : kEndingSignals) ::sigaction(sig, &action, nullptr);
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  action.sa_handler = OnResize;
  ::sigaction(SIGWINCH, &action, nullptr);
  action.sa_handler = OnStop;
  ::sigaction(SIGTSTP, &action, nullptr);
}

void HoldEndingSignals(bool secondEndsAtOnce) {
  if (secondEndsAtOnce) urgentDepth = urgentDepth + 1;
  holdDepth = holdDepth + 1;
}

void ReleaseEndingSignals(bool secondEndsAtOnce) {
  holdDepth = holdDepth - 1;
  if (secondEndsAtOnce) urgentDepth = urgentDepth - 1;
  if (holdDepth > 0) return;
  // A signal that comes from here on acts at once; one that came before is acted on now.
  const int sig = heldSignal;
  // A hold inside the hook leaves the signal to the release that runs the hook.
  if (sig == 0 || inBeforeHeldEnd) return;
  // The held signal stays noted meanwhile: another one ends the process at once.
  if (beforeHeldEnd != nullptr) {
    inBeforeHeldEnd = true;
    beforeHeldEnd();
    inBeforeHeldEnd = false;
  }
  heldSignal = 0;
  ::raise(sig);
}

bool EndingSignalNoted() { return heldSignal != 0; }

void SetFlushOnEnd(void (*flush)()) { flushOnEnd = flush; }

void SetBeforeHeldSignalEnds(void (*hook)()) { beforeHeldEnd = hook; }

bool RepaintRequested() { return repaint != 0; }
void RequestRepaint() { repaint = 1; }
void ClearRepaintRequest() { repaint = 0; }

}  // namespace merlox::host
