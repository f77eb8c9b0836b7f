// A name of any bytes as the cells of a UTF-8 display: never more cells than bytes; a
// name of well-formed UTF-8 gives one cell per character; ASCII stays as it is.
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/utf8_cells.h"

namespace {

// The characters of `text` when it is well-formed UTF-8 (by the standard's table of
// well-formed sequences), else -1.
long Utf8Characters(const std::string& text) {
  long count = 0;
  for (size_t i = 0; i < text.size(); ++count) {
    const auto b = [&](size_t k) { return k < text.size() ? static_cast<uint8_t>(text[k]) : 0; };
    const uint8_t lead = b(i);
    size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2
                    : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0) return -1;
    uint8_t low = 0x80, high = 0xBF;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
    for (size_t k = 1; k < length; ++k) {
      const uint8_t next = b(i + k);
      if (i + k >= text.size() || next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) {
        return -1;
      }
    }
    i += length;
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string name(reinterpret_cast<const char*>(data), size);
  const std::string cells = merlox::host::Utf8NameCells(name);
  if (cells.size() > name.size()) __builtin_trap();
  const long characters = Utf8Characters(name);
  if (characters >= 0 && static_cast<long>(cells.size()) != characters) __builtin_trap();
  bool ascii = true;
  for (char c : name) ascii = ascii && static_cast<uint8_t>(c) < 0x80;
  if (ascii && cells != name) __builtin_trap();
  return 0;
}
