#include "host/utf8_cells.h"

#include <cstdint>

#include "host/cp437.h"

namespace merlox::host {
namespace {

// The length of the well-formed UTF-8 character at `at` (2 to 4 bytes) and its code
// point, or 0 when the bytes there are not one: overlong forms, surrogates and code
// points past U+10FFFF are not characters.
size_t CharacterAt(const std::string& text, size_t at, uint32_t* codePoint) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(at);
  size_t length = 0;
  uint32_t value = 0;
  uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    const uint8_t next = byte(at + i);
    if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return 0;
    value = (value << 6) | (next & 0x3F);
  }
  *codePoint = value;
  return length;
}

}  // namespace

std::string Utf8NameCells(const std::string& name) {
  std::string cells;
  cells.reserve(name.size());
  for (size_t at = 0; at < name.size();) {
    uint32_t codePoint = 0;
    const size_t length = static_cast<uint8_t>(name[at]) < 0x80 ? 0 : CharacterAt(name, at, &codePoint);
    if (length == 0) {
      cells += name[at++];
      continue;
    }
    const int code = Cp437FromCodePoint(codePoint);
    cells += code < 0 ? '?' : static_cast<char>(code);
    at += length;
  }
  return cells;
}

}  // namespace merlox::host
