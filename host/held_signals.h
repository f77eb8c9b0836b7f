#ifndef MERLOX_HOST_HELD_SIGNALS_H_
#define MERLOX_HOST_HELD_SIGNALS_H_

#include "host/signal_policy.h"

namespace merlox::host {

// Holds back the ending signals (host/signal_policy.h) for its lifetime: while one file is
// copied the interrupt key does not act. A signal that arrived meanwhile acts as soon as
// the hold ends, on every path out. The holding is done by the policy's handlers, so it
// costs no system call per file.
class HeldSignals {
 public:
  HeldSignals() { HoldEndingSignals(); }
  ~HeldSignals() { ReleaseEndingSignals(); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;
};

}  // namespace merlox::host

#endif  // MERLOX_HOST_HELD_SIGNALS_H_
