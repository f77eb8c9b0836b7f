#include "host/utf8.h"

#include <gtest/gtest.h>

namespace merlox::host {
namespace {

TEST(Utf8Test, TheCharacterAtAPlaceAndItsLength) {
  const struct {
    std::string text;
    size_t at;
    size_t length;
    uint32_t codePoint;  // 0 where there is no character
  } kCases[] = {
      {"a\xC3\xA9", 1, 2, 0xE9},
      {"\xC2\x9B", 0, 2, 0x9B},
      {"\xE2\x94\x80", 0, 3, 0x2500},
      {"\xF0\x9F\x98\x80", 0, 4, 0x1F600},
      {"\xF4\x8F\xBF\xBF", 0, 4, 0x10FFFF},
      {"a", 0, 0, 0},                 // ASCII is no multi-byte character
      {"\xC3\xA9", 1, 0, 0},          // a continuation byte alone
      {"\xC3", 0, 0, 0},              // cut short
      {"\xC0\xAF", 0, 0, 0},          // overlong
      {"\xE0\x80\xAF", 0, 0, 0},      // overlong
      {"\xED\xA0\x80", 0, 0, 0},      // a surrogate
      {"\xF4\x90\x80\x80", 0, 0, 0},  // past U+10FFFF
      {"\xE2\x94" "a", 0, 0, 0},      // a continuation byte missing
  };
  for (const auto& c : kCases) {
    uint32_t codePoint = 0;
    EXPECT_EQ(Utf8CharacterAt(c.text, c.at, &codePoint), c.length) << c.text;
    EXPECT_EQ(codePoint, c.codePoint) << c.text;
  }
}

}  // namespace
}  // namespace merlox::host
