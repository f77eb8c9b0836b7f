// The option pass over any command text: it accepts or refuses, never more.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "control/command_text.h"
#include "control/options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the element the options start at.
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::vector<std::string> argList = merlox::ArgumentList(text);
  const int firstOption = 1 + data[0] % static_cast<int>(argList.size());
  merlox::OptionSettings settings;
  std::string refusal;
  const bool accepted = merlox::ParseOptions(argList, firstOption, settings, refusal);
  if (accepted != refusal.empty()) __builtin_trap();
  if (settings.backupLimit < 1 || settings.backupLimit > 9) __builtin_trap();
  if (settings.printerNumber < 0 || settings.printerNumber > 3) __builtin_trap();
  if (accepted && settings.printerLog && settings.printerNumber == 0) __builtin_trap();
  return 0;
}
