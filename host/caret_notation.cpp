#include "host/caret_notation.h"

#include <cstdint>

#include "host/utf8.h"

namespace merlox::host {
namespace {

bool IsC0(uint32_t c) { return c < 0x20 || c == 0x7F; }
bool IsC1(uint32_t c) { return c >= 0x80 && c <= 0x9F; }

void AppendCaret(uint32_t c, std::string* out) {
  *out += '^';
  *out += static_cast<char>(c ^ 0x40);
}

}  // namespace

std::string CaretNotation(const std::string& text) {
  // Most texts are printable ASCII through and through, and stand as they are.
  bool plain = true;
  for (const char c : text) {
    const uint8_t byte = static_cast<uint8_t>(c);
    if (byte < 0x20 || byte >= 0x7F) {
      plain = false;
      break;
    }
  }
  if (plain) return text;
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const uint8_t byte = static_cast<uint8_t>(text[at]);
    uint32_t codePoint = byte;
    size_t length = byte < 0x80 ? 0 : Utf8CharacterAt(text, at, &codePoint);
    if (length == 0) length = 1;  // an ASCII byte, or one that is no part of a character
    if (IsC0(codePoint)) {
      AppendCaret(codePoint, &out);
    } else if (IsC1(codePoint)) {
      out += "M-";
      AppendCaret(codePoint - 0x80, &out);
    } else {
      out.append(text, at, length);
    }
    at += length;
  }
  return out;
}

std::string PrinterCaretNotation(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (IsC0(c)) {
      AppendCaret(c, &out);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace merlox::host
