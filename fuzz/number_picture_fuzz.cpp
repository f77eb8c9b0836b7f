// The number picture with any number text and any mask at any position: it writes
// inside the grid only, and the number text of any value reads back as that value.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "screen/console.h"
#include "screen/number_picture.h"
#include "testing/memory_terminal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 10) return 0;
  int64_t value;
  std::memcpy(&value, data, sizeof value);
  const int row = data[8] % 30 - 2;
  const int col = data[9] % 90 - 5;
  const std::string rest(reinterpret_cast<const char*>(data) + 10, size - 10);
  // The mask, then after the first NUL the number text.
  const size_t cut = rest.find('\0');
  const std::string mask = rest.substr(0, cut);
  const std::string numberText =
      cut == std::string::npos ? merlox::NumberText(value) : rest.substr(cut + 1);

  const std::string text = merlox::NumberText(value);
  if (text.empty() || (text[0] != '-' && text[0] != ' ')) __builtin_trap();
  if (value != INT64_MIN && std::stoll(text) != value) __builtin_trap();

  merlox::host::MemoryTerminal terminal;
  merlox::host::ManualClock clock;
  merlox::host::MemorySpeaker speaker(&clock);
  merlox::Console console{&terminal, &speaker, &clock, {}};
  merlox::PrintNumberAt(console, numberText, mask, 0x1E, 0x4F, -1, row, col);
  return 0;
}
