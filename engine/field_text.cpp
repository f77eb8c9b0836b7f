#include "engine/field_text.h"

namespace merlox {

std::string FitText(const std::string& text, size_t width) {
  if (text.size() <= width) return text;
  const size_t markerLength = sizeof kShortenMarker - 1;
  if (width <= markerLength) return text.substr(0, width);
  const size_t kept = width - markerLength;
  const size_t tail = (kept + 1) / 2;
  const size_t head = kept - tail;
  return text.substr(0, head) + kShortenMarker + text.substr(text.size() - tail);
}

}  // namespace merlox
