#ifndef MERLOX_ENGINE_FIELD_TEXT_H_
#define MERLOX_ENGINE_FIELD_TEXT_H_

#include <string>

namespace merlox {

// The marker that stands for the characters left out of a shortened text.
constexpr char kShortenMarker[] = "...";

// The text as it fits a screen field of `width` cells: unchanged when it fits; otherwise
// its beginning, the marker and its end (the end gets the extra character of an odd
// split, so a file name keeps as much of its extension side as possible). Bytes are
// counted, never translated. A width of 3 or less keeps only the beginning.
std::string FitText(const std::string& text, size_t width);

}  // namespace merlox

#endif  // MERLOX_ENGINE_FIELD_TEXT_H_
