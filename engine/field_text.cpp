/*
 * Shortens texts and scales byte counts to fit fixed-width screen fields; FitByteFigure relies on
 * GroupedWidth for each fit.
 */
#include "engine/field_text.h"

namespace merlox {

std::string FitText(const std::string& text, size_t width) {
  if (text.size() <= width) return text;
  const size_t markerLength = sizeof kShortenMarker - 1;
  if (width <= markerLength) return text.substr(0, width);
  const size_t kept = width - markerLength;
  // Ten cells leave 7 beside the marker: 4 for the tail, 3 for the head.
  const size_t tail = (kept + 1) / 2;
  const size_t head = kept - tail;
  return text.substr(0, head) + kShortenMarker + text.substr(text.size() - tail);
}

size_t GroupedWidth(uint64_t value) {
  size_t digits = 1;
  for (; value >= 10; value /= 10) ++digits;
  // Ten digits need 3 commas, 13 cells in all.
  return digits + (digits - 1) / 3;
}

ByteFigure FitByteFigure(uint64_t bytes, size_t width) {
  if (GroupedWidth(bytes) <= width) return {bytes, ""};
  static const char* const kUnits[] = {"K", "M", "G", "T"};
  ByteFigure figure{bytes, ""};
  for (const char* unit : kUnits) {
    figure = {figure.value / 1024, unit};
    // The added cell holds the unit's letter.
    if (GroupedWidth(figure.value) + 1 <= width) break;
  }
  return figure;
}

}  // namespace merlox
