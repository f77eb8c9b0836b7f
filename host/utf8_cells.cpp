/*
 * Turns host text into screen cells or printer bytes, and code points back into UTF-8. Both
 * conversions walk the text the same way: a well-formed character is consumed whole, any other
 * byte alone.
 */
#include "host/utf8_cells.h"

#include <cstdint>

#include "host/char_width.h"
#include "host/cp437.h"
#include "host/utf8.h"

namespace merlox::host {

CellText Utf8Cells(const std::string& text, bool utf8Display) {
  CellText cells;
  // Enough for every text: a character of two or more bytes adds at most two cells, any other byte
  // one.
  cells.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const uint8_t byte = static_cast<uint8_t>(text[at]);
    uint32_t codePoint = 0;
    const size_t length = byte < 0x80 ? 0 : Utf8CharacterAt(text, at, &codePoint);
    if (length == 0) {
      cells += static_cast<char32_t>(Cp437CodePoint(byte));
      // Moving on by a single byte lets the next one be tried as a lead: C0 AF becomes two glyphs.
      ++at;
      continue;
    }
    at += length;
    if (!utf8Display) {
      const int code = Cp437FromCodePoint(codePoint);
      // Going through the code page and back keeps the cell to a character that has a glyph there.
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
      // Ambiguous characters such as U+00E9 are given one cell, like narrow ones.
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
    const size_t length = static_cast<uint8_t>(text[at]) < 0x80 ? 0 : Utf8CharacterAt(text, at, &codePoint);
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

// kWideTail is outside the range this encodes, so callers have to skip it. U+20AC takes the
// three-byte branch and becomes E2 82 AC.
void AppendUtf8(char32_t codePoint, std::string& out) {
  const uint32_t cp = codePoint;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
    return;
  }
  char bytes[4];
  size_t length;
  if (cp < 0x800) {
    bytes[0] = static_cast<char>(0xC0 | cp >> 6);
    length = 2;
  } else if (cp < 0x10000) {
    bytes[0] = static_cast<char>(0xE0 | cp >> 12);
    bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    length = 3;
  } else {
    bytes[0] = static_cast<char>(0xF0 | cp >> 18);
    bytes[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    length = 4;
  }
  // The last byte carries the low six bits in each of the multi-byte forms.
  bytes[length - 1] = static_cast<char>(0x80 | (cp & 0x3F));
  out.append(bytes, length);
}

}  // namespace merlox::host
