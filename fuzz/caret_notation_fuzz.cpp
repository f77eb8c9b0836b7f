// Text of any bytes in the visible form of the log and standard error: no C0 control, no
// DEL and no C1 control (as a UTF-8 character or as a raw byte) is left in it, and the
// form of a form is itself. The printer's form keeps no C0 control or DEL.
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/caret_notation.h"
#include "host/utf8.h"

namespace {

bool HoldsControl(const std::string& text, bool c1) {
  for (size_t at = 0; at < text.size();) {
    const uint8_t byte = static_cast<uint8_t>(text[at]);
    uint32_t codePoint = byte;
    size_t length = byte < 0x80 ? 0 : merlox::host::Utf8CharacterAt(text, at, &codePoint);
    if (length == 0) length = 1;
    if (codePoint < 0x20 || codePoint == 0x7F) return true;
    if (c1 && codePoint >= 0x80 && codePoint <= 0x9F) return true;
    at += length;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string shown = merlox::host::CaretNotation(text);
  if (HoldsControl(shown, true)) __builtin_trap();
  if (merlox::host::CaretNotation(shown) != shown) __builtin_trap();
  const std::string printed = merlox::host::PrinterCaretNotation(text);
  if (HoldsControl(printed, false)) __builtin_trap();
  return 0;
}
