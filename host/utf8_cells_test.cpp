#include "host/utf8_cells.h"

#include <gtest/gtest.h>

namespace merlox::host {
namespace {

TEST(Utf8NameCellsTest, EachUtf8CharacterIsOneCell) {
  const struct {
    const char* name;
    const char* cells;
  } cases[] = {
      {"plain.txt", "plain.txt"},
      {"caf\xC3\xA9.txt", "caf\x82.txt"},                    // e acute: 82h
      {"\xC3\x9C" "ber uns.docx", "\x9A" "ber uns.docx"},    // U diaeresis: 9Ah
      {"Stra\xC3\x9F" "e", "Stra\xE1" "e"},                  // sharp s: E1h
      {"\xCE\xA9", "\xEA"},                                  // Greek Omega: EAh
      {"\xE2\x94\x80", "\xC4"},                              // box line: C4h
      {"\xE6\x97\xA5\xE6\x9C\xAC.jpg", "??.jpg"},            // CJK: none
      {"\xF0\x9F\x98\x80", "?"},                             // emoji: none
      {"\xE9t\xE9", "\xE9t\xE9"},                            // Latin-1 bytes stay
      {"a\xC3", "a\xC3"},                                    // a cut character stays
      {"\xC0\xAF", "\xC0\xAF"},                              // an overlong form stays
      {"\xED\xA0\x80", "\xED\xA0\x80"},                      // a surrogate stays
      {"\xC3\xA9\xA9", "\x82\xA9"},                          // a stray continuation stays
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8NameCells(c.name), c.cells) << c.name;
}

}  // namespace
}  // namespace merlox::host
