#ifndef MERLOX_TESTING_LOG_RULES_H_
#define MERLOX_TESTING_LOG_RULES_H_

#include <map>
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

// The blocks of a copy log file's events by the source path of their start lines
// ("Moving SOURCE to DESTINATION"): each the event lines after its start line, up to the
// next start line or the total. `order`, when given, gets the start lines and the total
// lines in their order.
inline std::map<std::string, std::vector<std::string>> LogBlocks(
    const std::string& text, std::vector<std::string>* order = nullptr) {
  std::map<std::string, std::vector<std::string>> blocks;
  std::string current;
  for (const std::string& line : LogEventLines(text)) {
    if (line.compare(0, 7, "Moving ") == 0 || line.compare(0, 8, "Copying ") == 0) {
      const size_t from = line.find(' ') + 1;
      current = line.substr(from, line.find(" to ") - from);
      if (order != nullptr) order->push_back(line);
      blocks[current];
    } else if (line.compare(0, 10, "A total of") == 0) {
      if (order != nullptr) order->push_back(line);
      current.clear();
    } else if (!current.empty()) {
      blocks[current].push_back(line);
    }
  }
  return blocks;
}

}  // namespace merlox::testing

#endif  // MERLOX_TESTING_LOG_RULES_H_
