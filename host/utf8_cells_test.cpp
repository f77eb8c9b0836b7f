#include "host/utf8_cells.h"

#include <gtest/gtest.h>

#include "host/char_width.h"
#include "host/cp437.h"

namespace merlox::host {
namespace {

// Cells as text for a failure message: UTF-8, the right half of a wide character as "|".
std::string Shown(const CellText& cells) {
  std::string text;
  for (char32_t ch : cells) {
    if (ch == kWideTail) {
      text += '|';
    } else {
      AppendUtf8(ch, text);
    }
  }
  return text;
}

const char32_t T = kWideTail;

TEST(Utf8CellsTest, OnAUtf8DisplayEachCharacterIsItselfInTheCellsItTakes) {
  const struct {
    const char* text;
    CellText cells;
  } cases[] = {
      {"plain.txt", U"plain.txt"},
      {"caf\xC3\xA9.txt", U"caf\u00E9.txt"},
      {"Отчёт.txt", U"Отчёт.txt"},
      {"Ελληνικά.txt", U"Ελληνικά.txt"},
      {"Łódź ĳ ǅ", U"Łódź ĳ ǅ"},                       // Latin beyond code page 437
      {"日本語メモ.txt", {U'日', T, U'本', T, U'語', T, U'メ', T, U'モ', T, '.', 't', 'x', 't'}},
      {"\xF0\x9F\x98\x80!", {U'\U0001F600', T, U'!'}},  // an emoji: wide
      {"e\xCC\x81", U"e?"},                            // a combining accent: no width
      {"a\xE2\x80\x8B" "b", U"a?b"},                   // a zero-width space
      {"\xCD\xB8", U"?"},                              // unassigned
      {"\xC2\x9B" "31m", U"?31m"},                     // C1 CSI: no width, no control
      {"\x1B[31m\x07", U"\u2190[31m\u2022"},           // ASCII controls: their glyphs
      {"\x7F", U"\u2302"},
      {"\xE9t\xE9", U"\u0398t\u0398"},                 // Latin-1 bytes: code page 437
      {"a\xC3", U"a\u251C"},                           // a cut character
      {"\xC0\xAF", U"\u2514\u00BB"},                   // an overlong form
      {"\xED\xA0\x80", U"\u03C6\u00E1\u00C7"},         // a surrogate
      {"\xC3\xA9\xA9", U"\u00E9\u2310"},               // a stray continuation
  };
  for (const auto& c : cases) {
    const CellText cells = Utf8Cells(c.text, true);
    EXPECT_EQ(cells, c.cells) << c.text << " shown as " << Shown(cells);
  }
}

TEST(Utf8CellsTest, ElsewhereEachCharacterIsOneCellOfCodePage437) {
  const struct {
    const char* text;
    CellText cells;
  } cases[] = {
      {"caf\xC3\xA9.txt", U"caf\u00E9.txt"},  // the glyph of 82h
      {"Stra\xC3\x9F" "e", U"Stra\u00DF" "e"},
      {"Отчёт.txt", U"?????.txt"},
      {"Ελληνικά.txt", U"????????.txt"},
      {"\xCE\xB1\xCF\x80", U"\u03B1\u03C0"},  // alpha and pi are in the code page
      {"日本語メモ.txt", U"?????.txt"},
      {"\xF0\x9F\x98\x80", U"?"},
      {"\xC2\x9B", U"?"},
      {"\x1B", U"\u2190"},
      {"\xE9t\xE9", U"\u0398t\u0398"},
  };
  for (const auto& c : cases) {
    const CellText cells = Utf8Cells(c.text, false);
    EXPECT_EQ(cells, c.cells) << c.text << " shown as " << Shown(cells);
    for (char32_t ch : cells) EXPECT_GE(Cp437FromGlyph(ch), 0) << c.text;
  }
}

TEST(Cp437BytesTest, EachUtf8CharacterIsOneByte) {
  const struct {
    const char* name;
    const char* bytes;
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
  for (const auto& c : cases) EXPECT_EQ(Cp437Bytes(c.name), c.bytes) << c.name;
}

// The screen's own characters, the code page 437 glyphs, each take one cell, and those
// that terminals may draw wide are the ones the glyph table says so of.
TEST(CharWidthTest, Cp437GlyphsTakeOneCell) {
  for (int code = 1; code < 256; ++code) {
    const CharWidth width = WidthOf(Cp437CodePoint(static_cast<uint8_t>(code)));
    EXPECT_TRUE(width == CharWidth::kNarrow || width == CharWidth::kAmbiguous) << code;
    EXPECT_EQ(width == CharWidth::kAmbiguous, Cp437Ambiguous(static_cast<uint8_t>(code))) << code;
  }
}

TEST(CharWidthTest, Samples) {
  const struct {
    char32_t ch;
    CharWidth width;
  } cases[] = {
      {U'A', CharWidth::kNarrow},          {U'\u00E9', CharWidth::kAmbiguous},
      {U'Ж', CharWidth::kAmbiguous},       {U'ж', CharWidth::kAmbiguous},
      {U'ѓ', CharWidth::kNarrow},          {U'Ω', CharWidth::kAmbiguous},
      {U'ά', CharWidth::kNarrow},          {U'Ł', CharWidth::kAmbiguous},
      {U'日', CharWidth::kWide},            {U'メ', CharWidth::kWide},
      {U'ｱ', CharWidth::kNarrow},          {U'Ａ', CharWidth::kWide},  // half and full width
      {U'\U0001F600', CharWidth::kWide},   {U'\u2764', CharWidth::kNarrow},
      {U'\u0301', CharWidth::kNone},       {U'\u200B', CharWidth::kNone},
      {U'\u00AD', CharWidth::kAmbiguous},  {U'\u1160', CharWidth::kNone},
      {U'\u0000', CharWidth::kNone},       {U'\u001B', CharWidth::kNone},
      {U'\u009B', CharWidth::kNone},       {U'\u0378', CharWidth::kNone},
      {U'\uE000', CharWidth::kAmbiguous},  {U'\U0010FFFF', CharWidth::kNone},
      {0x110000, CharWidth::kNone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WidthOf(c.ch), c.width) << std::hex << static_cast<uint32_t>(c.ch);
  }
}

}  // namespace
}  // namespace merlox::host
