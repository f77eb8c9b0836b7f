#include "host/utf8_cells.h"

#include <cstdint>

#include "host/char_width.h"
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

CellText Utf8Cells(const std::string& text, bool utf8Display) {
  CellText cells;
  cells.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const uint8_t byte = static_cast<uint8_t>(text[at]);
    uint32_t codePoint = 0;
    const size_t length = byte < 0x80 ? 0 : CharacterAt(text, at, &codePoint);
    if (length == 0) {
      cells += static_cast<char32_t>(Cp437CodePoint(byte));
      ++at;
      continue;
    }
    at += length;
    if (!utf8Display) {
      const int code = Cp437FromCodePoint(codePoint);
      cells += code < 0 ? U'?' : static_cast<char32_t>(Cp437CodePoint(static_cast<uint8_t>(code)));
      continue;
    }
    switch (WidthOf(codePoint)) {
      case CharWidth::kNone:
        cells += U'?';
        break;
      case CharWidth::kWide:
        cells += static_cast<char32_t>(codePoint);
        cells += kWideTail;
        break;
      default:
        cells += static_cast<char32_t>(codePoint);
    }
  }
  return cells;
}

std::string Cp437Bytes(const std::string& text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    uint32_t codePoint = 0;
    const size_t length = static_cast<uint8_t>(text[at]) < 0x80 ? 0 : CharacterAt(text, at, &codePoint);
    if (length == 0) {
      bytes += text[at++];
      continue;
    }
    const int code = Cp437FromCodePoint(codePoint);
    bytes += code < 0 ? '?' : static_cast<char>(code);
    at += length;
  }
  return bytes;
}

void AppendUtf8(char32_t codePoint, std::string& out) {
  const uint32_t cp = codePoint;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | cp >> 18);
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace merlox::host
