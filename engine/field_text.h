#ifndef MERLOX_ENGINE_FIELD_TEXT_H_
#define MERLOX_ENGINE_FIELD_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace merlox {

// A byte figure as a number field shows it: `value` whole units of `unit` ("" for
// bytes, "K", "M", "G" or "T" for 1024, 1024^2, 1024^3 and 1024^4 bytes).
struct ByteFigure {
  uint64_t value = 0;
  std::string unit;
};

// The cells that `value` takes with its digits grouped by three with commas
// (1,073,741,824 takes 13).
size_t GroupedWidth(uint64_t value);

// `bytes` as a grouped field of `width` cells shows it: the bytes themselves when they
// fit; otherwise the whole units of the smallest 1024-based unit whose grouped digits fit
// the field with the unit's letter in its last cell, the remainder dropped (1,073,741,824
// in 10 cells is 1,048,576 K; 84,638,519,296 is 80,717 M). Every figure below 2^63 fits
// in T; a larger one is given in T all the same.
ByteFigure FitByteFigure(uint64_t bytes, size_t width);

}  // namespace merlox

#endif  // MERLOX_ENGINE_FIELD_TEXT_H_
