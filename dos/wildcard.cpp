#include <string>

#include "dos/file_queries.h"
#include "host/ascii.h"

namespace merlox {

namespace {

// One part (name or extension) against its pattern part, by the DOS rules.
bool MatchPart(const std::string& pattern, const std::string& part) {
  size_t at = 0;
  for (char p : pattern) {
    if (p == '*') return true;
    if (p == '?') {
      // One character, or none once the part has ended.
      if (at < part.size()) ++at;
      continue;
    }
    if (at >= part.size() || host::AsciiLower(p) != host::AsciiLower(part[at])) return false;
    ++at;
  }
  return at == part.size();
}

void Split(const std::string& text, std::string* name, std::string* extension) {
  size_t dot = text.rfind('.');
  if (dot == std::string::npos) {
    *name = text;
    extension->clear();
    return;
  }
  *name = text.substr(0, dot);
  *extension = text.substr(dot + 1);
}

}  // namespace

bool MatchesWildcard(const std::string& pattern, const std::string& name) {
  std::string patternName, patternExtension, nameName, nameExtension;
  Split(pattern, &patternName, &patternExtension);
  Split(name, &nameName, &nameExtension);
  return MatchPart(patternName, nameName) && MatchPart(patternExtension, nameExtension);
}

}  // namespace merlox
