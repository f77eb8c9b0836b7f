#ifndef MERLOX_CONTROL_MACHINE_VALUES_H_
#define MERLOX_CONTROL_MACHINE_VALUES_H_

#include <cstdint>

namespace merlox {

// The machine values the run measures at start-up; read-only afterwards, except that a
// transition measures the delay again when it finds it 0.
struct MachineValues {
  int32_t delayCalibration = 0;
  int screenRows = 25;
  int screenCols = 80;
  int displayType = 0;  // 1 to 11; 1 and 2 are the monochrome adapters
};

}  // namespace merlox

#endif  // MERLOX_CONTROL_MACHINE_VALUES_H_
