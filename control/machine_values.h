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

// Half of a distance, rounded to the nearest integer, an exact half going to the even
// neighbour (45 gives 22, 51 gives 26), as every centring of the program does.
inline int HalfToEven(int distance) {
  int half = distance / 2;  // toward zero
  if (distance % 2 == 0) return half;
  int other = distance > 0 ? half + 1 : half - 1;
  return half % 2 == 0 ? half : other;
}

}  // namespace merlox

#endif  // MERLOX_CONTROL_MACHINE_VALUES_H_
