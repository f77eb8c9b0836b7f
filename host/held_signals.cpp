/*
 * Blocks the ending signals on construction and restores the mask saved in `previous_` on
 * destruction.
 */
#include "host/held_signals.h"

#include "host/signal_policy.h"

namespace merlox::host {

HeldSignals::HeldSignals() {
  sigset_t held;
  sigemptyset(&held);
  AddEndingSignals(&held);
  sigprocmask(SIG_BLOCK, &held, &previous_);
}

HeldSignals::~HeldSignals() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace merlox::host
