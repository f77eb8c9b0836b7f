// A name of any bytes as the cells of a display and as the bytes of a printer: never more
// cells or bytes than the name has bytes; no cell holds a control or a lone right half;
// a name of well-formed UTF-8 gives one cell per character (a wide one followed by its
// right half) and one printer byte per character; a display without UTF-8 gets code page
// 437 glyphs only; printable ASCII stays as it is.
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/cp437.h"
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

void CheckCells(const std::string& name, const merlox::host::CellText& cells, bool utf8,
                long characters, bool printable) {
  using merlox::host::kWideTail;
  if (cells.size() > name.size()) __builtin_trap();
  long shown = 0;
  for (size_t i = 0; i < cells.size(); ++i) {
    const char32_t ch = cells[i];
    if (ch == kWideTail) {
      if (!utf8 || i == 0 || cells[i - 1] == kWideTail) __builtin_trap();
      continue;
    }
    ++shown;
    if ((ch >= 0x01 && ch < 0x20) || (ch >= 0x7F && ch < 0xA0) || ch > 0x10FFFF) __builtin_trap();
    if (!utf8 && merlox::host::Cp437FromGlyph(ch) < 0) __builtin_trap();
  }
  if (characters >= 0 && shown != characters) __builtin_trap();
  if (printable && cells != merlox::host::CellText(name.begin(), name.end())) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string name(reinterpret_cast<const char*>(data), size);
  const long characters = Utf8Characters(name);
  bool printable = true;
  for (char c : name) printable = printable && c >= 0x20 && c < 0x7F;
  for (bool utf8 : {true, false}) {
    CheckCells(name, merlox::host::Utf8Cells(name, utf8), utf8, characters, printable);
  }
  const std::string bytes = merlox::host::Cp437Bytes(name);
  if (bytes.size() > name.size()) __builtin_trap();
  if (characters >= 0 && static_cast<long>(bytes.size()) != characters) __builtin_trap();
  if (printable && bytes != name) __builtin_trap();
  return 0;
}
