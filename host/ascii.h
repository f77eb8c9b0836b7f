#ifndef MERLOX_HOST_ASCII_H_
#define MERLOX_HOST_ASCII_H_

#include <string>

namespace merlox::host {

// Case as DOS knows it: only a-z and A-Z have a case. Every other byte, 128-255 included,
// is left as it is whatever the locale says, so a name keeps its bytes.

constexpr char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
constexpr char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// The text with a-z made A-Z.
inline std::string AsciiUpperCase(std::string text) {
  for (char& c : text) c = AsciiUpper(c);
  return text;
}

// The key under which names are compared without regard to case: A-Z made a-z.
inline std::string FoldCase(std::string name) {
  for (char& c : name) c = AsciiLower(c);
  return name;
}

// True when the two texts differ at most in the case of ASCII letters.
inline bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

}  // namespace merlox::host

#endif  // MERLOX_HOST_ASCII_H_
