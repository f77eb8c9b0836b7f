#ifndef MERLOX_HOST_HELD_SIGNALS_H_
#define MERLOX_HOST_HELD_SIGNALS_H_

#include <signal.h>

namespace merlox::host {

// Holds back the ending signals (host/signal_policy.h) for its lifetime: while one file is
// copied the interrupt key does not act. A signal that arrived meanwhile acts as soon as
// the previous mask is put back, on every path out.
class HeldSignals {
 public:
  HeldSignals();
  ~HeldSignals();
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace merlox::host

#endif  // MERLOX_HOST_HELD_SIGNALS_H_
