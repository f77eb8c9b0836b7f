#include "host/char_width.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

namespace merlox::host {
namespace {

static const uint32_t kRuns[] = {
#include "host/char_width_table.inc"
};

CharWidth SearchRuns(uint32_t codePoint) {
  // The last run that begins at or before the code point.
  const uint32_t key = codePoint << 2 | 3;
  const uint32_t* run = std::upper_bound(std::begin(kRuns), std::end(kRuns), key) - 1;
  return static_cast<CharWidth>(*run & 3);
}

// Below U+3000 lie the scripts of single-width names and every glyph of the screen's own
// frames and blocks: their classes are read from a table made once, not searched for.
constexpr uint32_t kTabled = 0x3000;

const std::array<uint8_t, kTabled>& Tabled() {
  static const std::array<uint8_t, kTabled> table = [] {
    std::array<uint8_t, kTabled> classes{};
    for (uint32_t cp = 0; cp < kTabled; ++cp) classes[cp] = static_cast<uint8_t>(SearchRuns(cp));
    return classes;
  }();
  return table;
}

}  // namespace

CharWidth WidthOf(char32_t codePoint) {
  if (codePoint >= 0x20 && codePoint < 0x7F) return CharWidth::kNarrow;
  if (codePoint < kTabled) return static_cast<CharWidth>(Tabled()[codePoint]);
  if (codePoint > 0x10FFFF) return CharWidth::kNone;
  return SearchRuns(static_cast<uint32_t>(codePoint));
}

}  // namespace merlox::host
