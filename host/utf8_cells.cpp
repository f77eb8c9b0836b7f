#include "host/utf8_cells.h"

#include <cstdint>

#include "host/cp437.h"
#include "host/utf8.h"

namespace merlox::host {

std::string Utf8NameCells(const std::string& name) {
  std::string cells;
  cells.reserve(name.size());
  for (size_t at = 0; at < name.size();) {
    uint32_t codePoint = 0;
    const size_t length =
        static_cast<uint8_t>(name[at]) < 0x80 ? 0 : Utf8CharacterAt(name, at, &codePoint);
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
