#include "dialogs/held_output.h"

#include <utility>

namespace merlox {

void HeldOutput::Release() {
  if (releasing_ || steps_.empty()) return;
  releasing_ = true;
  std::vector<std::function<void()>> steps;
  steps.swap(steps_);
  // Reset on every way out, an end of the run by one of the steps included.
  struct Released {
    bool& releasing;
    ~Released() { releasing = false; }
  } released{releasing_};
  for (const std::function<void()>& step : steps) step();
  if (afterRelease) afterRelease();
}

}  // namespace merlox
