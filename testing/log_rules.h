#ifndef MERLOX_TESTING_LOG_RULES_H_
#define MERLOX_TESTING_LOG_RULES_H_

#include <string>
#include <vector>

namespace merlox::testing {

// The copy log file's rule line: 80 times U+2500 in UTF-8 (E2 94 80), 240 bytes.
inline std::string LogFileRule() {
  std::string rule;
  for (int i = 0; i < 80; ++i) rule += "\xE2\x94\x80";
  return rule;
}

// The printer's rule line: 80 times the code page 437 box line C4h.
inline std::string LogPrinterRule() { return std::string(80, '\xC4'); }

// The event lines of a copy log file's text, in order, without their indent: its CR LF
// lines less the empty ones, the rules and the header's title and command lines.
inline std::vector<std::string> LogEventLines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
    std::string line = text.substr(at, end - at);
    line.erase(0, line.find_first_not_of(' '));
    line.erase(line.find_last_not_of(' ') + 1);
    if (line.empty() || line.find("\xE2\x94\x80") != std::string::npos ||
        line.find("Copy Log") != std::string::npos ||
        line.find("Command Line") != std::string::npos) {
      continue;
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace merlox::testing

#endif  // MERLOX_TESTING_LOG_RULES_H_
