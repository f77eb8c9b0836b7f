#include "host/char_width.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace merlox::host {
namespace {

static const uint32_t kRuns[] = {
#include "host/char_width_table.inc"
};

}  // namespace

CharWidth WidthOf(char32_t codePoint) {
  // Most cells are ASCII: no search for them.
  if (codePoint >= 0x20 && codePoint < 0x7F) return CharWidth::kNarrow;
  if (codePoint > 0x10FFFF) return CharWidth::kNone;
  // The last run that begins at or before the code point.
  const uint32_t key = static_cast<uint32_t>(codePoint) << 2 | 3;
  const uint32_t* run = std::upper_bound(std::begin(kRuns), std::end(kRuns), key) - 1;
  return static_cast<CharWidth>(*run & 3);
}

}  // namespace merlox::host
