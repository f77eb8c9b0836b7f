/*
 * Tests and searches byte strings for the DOS services: blank text, counts of a wildcard pattern,
 * and the form of a path name. Nothing here touches the disk or any shared state.
 */
#include "dos/strings.h"

#include <climits>
#include <cstring>

namespace merlox {
namespace {

bool IsBlankChar(char c) { return c == ' ' || c == '\0'; }

}  // namespace

bool IsBlank(const std::string& text) {
  for (char c : text) {
    if (!IsBlankChar(c)) return false;
  }
  return true;
}


// Matches do not overlap: "aa" in "aaa" counts 1, because the search resumes after the whole
// match. A '?' in the pattern fits any character.
int CountPattern(const std::string& text, const std::string& pattern) {
  if (text.empty() || pattern.empty()) return 0;
  int count = 0;
  size_t pos = 0;
  // `pos` never passes the end of the text, so this unsigned subtraction cannot wrap.
  while (text.size() - pos >= pattern.size()) {
    bool match = true;
    for (size_t k = 0; k < pattern.size() && match; ++k) {
      match = pattern[k] == '?' || pattern[k] == text[pos + k];
    }
    if (match) {
      ++count;
      pos += pattern.size();
    } else {
      ++pos;
    }
  }
  return count;
}

bool ValidName(const std::string& name) {
  if (name.empty() || name.size() > PATH_MAX) return false;
  static const char kRefused[] = "\"/[]*?|<>+=;,";
  size_t componentLength = 0;
  bool dotInComponent = false;
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    char prev = i > 0 ? name[i - 1] : 0;
    // The test for values below 33 must come first: strchr would also find a zero byte, at the
    // list's terminator.
    if (c < 33 || std::strchr(kRefused, c) != nullptr) return false;
    if (c == ':') {
      bool letter = (prev >= 'A' && prev <= 'Z') || (prev >= 'a' && prev <= 'z');
      if (i != 1 || !letter) return false;
      componentLength = 0;
      dotInComponent = false;
      continue;
    }
    if (c == '\\') {
      if (prev == '\\') return false;
      componentLength = 0;
      dotInComponent = false;
      continue;
    }
    if (c == '.') {
      // One dot per component, and never first: "a.b\c.d" passes, "a.b.c" and ".." do not.
      if (i == 0 || prev == '\\' || prev == ':' || dotInComponent) return false;
      dotInComponent = true;
    }
    if (++componentLength > NAME_MAX) return false;
  }
  char last = name.back();
  return last != ':' && last != '\\';
}

}  // namespace merlox
