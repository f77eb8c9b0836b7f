/*
 * Copies a text byte by byte, spelling each control byte as two printable characters.
 */
#include "host/caret_notation.h"

namespace merlox::host {

std::string CaretNotation(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  // Unsigned, because a negative char such as 0x82 would pass for a control byte.
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) {
      out += '^';
      out += static_cast<char>(c ^ 0x40);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace merlox::host
