#ifndef MERLOX_TESTING_LOG_RULES_H_
#define MERLOX_TESTING_LOG_RULES_H_

#include <string>

namespace merlox::testing {

// The copy log file's rule line: 80 times U+2500 in UTF-8 (E2 94 80), 240 bytes.
inline std::string LogFileRule() {
  std::string rule;
  for (int i = 0; i < 80; ++i) rule += "\xE2\x94\x80";
  return rule;
}

// The printer's rule line: 80 times the code page 437 box line C4h.
inline std::string LogPrinterRule() { return std::string(80, '\xC4'); }

}  // namespace merlox::testing

#endif  // MERLOX_TESTING_LOG_RULES_H_
