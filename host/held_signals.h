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
  // The hold of a flush to the device: a second ending signal ends the process at once.
  enum Urgency { kSecondEndsAtOnce };
  HeldSignals() { HoldEndingSignals(); }
  explicit HeldSignals(Urgency) : urgent_(true) { HoldEndingSignals(true); }
  ~HeldSignals() { ReleaseEndingSignals(urgent_); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  const bool urgent_ = false;
};

}  // namespace merlox::host

#endif  // MERLOX_HOST_HELD_SIGNALS_H_
