#ifndef MERLOX_CONTROL_MACHINE_VALUES_H_
#define MERLOX_CONTROL_MACHINE_VALUES_H_

#include <cstdint>

namespace merlox {

// The machine values the run measures at start-up; read-only afterwards, except that a
// transition measures the delay again when it finds it 0. The display type is the
// console's (DisplayType), detected once.
struct MachineValues {
  int32_t delayCalibration = 0;
  int screenRows = 25;
  int screenCols = 80;
};

}  // namespace merlox

#endif  // MERLOX_CONTROL_MACHINE_VALUES_H_
