/*
 * Scales a byte count down by 1024 until its grouped digits fit a field.
 */
#include "engine/field_text.h"

namespace merlox {

size_t GroupedWidth(uint64_t value) {
  size_t digits = 1;
  for (; value >= 10; value /= 10) ++digits;
  return digits + (digits - 1) / 3;
}

ByteFigure FitByteFigure(uint64_t bytes, size_t width) {
  if (GroupedWidth(bytes) <= width) return {bytes, ""};
  static const char* const kUnits[] = {"K", "M", "G", "T"};
  ByteFigure figure{bytes, ""};
  for (const char* unit : kUnits) {
    figure = {figure.value / 1024, unit};
    // One more cell for the unit's letter: 97,656 K takes 7.
    if (GroupedWidth(figure.value) + 1 <= width) break;
  }
  return figure;
}

}  // namespace merlox
