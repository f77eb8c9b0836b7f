#include "screen/cell_text.h"

#include <gtest/gtest.h>

#include "host/utf8_cells.h"
#include "testing/memory_terminal.h"
#include "testing/screen_fixture.h"

namespace merlox {
namespace {

using host::CellsUtf8;
using host::kWideTail;

// The cells of a text whose characters all take one cell.
CellText Narrow(const std::string& text) { return host::Utf8Cells(text, true); }

TEST(FitMiddleTest, ShortensInTheMiddle) {
  struct Case {
    const char* text;
    size_t width;
    const char* shown;
  };
  const Case cases[] = {
      {"LETTER.TXT", 18, "LETTER.TXT"},
      {"exactly-18-chars.x", 18, "exactly-18-chars.x"},
      {"a-rather-long-report-2024.pdf", 18, "a-rathe...2024.pdf"},
      {"a-rather-long-report-2024.pdf", 15, "a-rath...24.pdf"},
      {"C:\\HOME\\ME\\DOCS\\", 10, "C:\\...OCS\\"},
      {"", 5, ""},
      {"abcdef", 3, "abc"},
      {"abcdef", 0, ""},
      // Cells are counted, not bytes.
      {"Отчёт за второй квартал.txt", 18, "Отчёт з...ртал.txt"},
      {"Ελληνικά.txt", 12, "Ελληνικά.txt"},
  };
  for (const Case& c : cases) {
    const CellText shown = FitMiddle(Narrow(c.text), c.width);
    EXPECT_EQ(CellsUtf8(shown), c.shown) << c.text << " in " << c.width;
    EXPECT_LE(shown.size(), c.width) << c.text;
  }
}

// A wide character takes two cells and is never cut in two: where a cut would fall
// between its halves, the whole character stays out and the text is a cell shorter.
TEST(FitMiddleTest, AWideCharacterIsKeptWholeOrLeftOut) {
  struct Case {
    const char* text;
    size_t width;
    const char* shown;
    size_t cells;
  };
  const Case cases[] = {
      {"日本語メモ.txt", 14, "日本語メモ.txt", 14},
      // In 13 cells 5 would stand before the marker and 5 after it: 語 would lose its
      // right half and モ its left half, so both stay out.
      {"日本語メモ.txt", 13, "日本....txt", 11},
      {"日本語メモ.txt", 12, "日本....txt", 11},
      {"日本語メモ.txt", 11, "日本....txt", 11},
      {"x日本語メモ.txt", 14, "x日本...モ.txt", 14},
      {"日本", 3, "日", 2},
  };
  for (const Case& c : cases) {
    const CellText shown = FitMiddle(Narrow(c.text), c.width);
    EXPECT_EQ(CellsUtf8(shown), c.shown) << c.text << " in " << c.width;
    EXPECT_EQ(shown.size(), c.cells) << c.text << " in " << c.width;
    for (size_t i = 0; i < shown.size(); ++i) {
      if (shown[i] == kWideTail) {
        EXPECT_TRUE(i > 0 && shown[i - 1] != kWideTail) << c.text;
      }
    }
    EXPECT_NE(shown.front(), kWideTail) << c.text;
  }
}

TEST(FitPathTest, APathKeepsItsDriveAndItsEnd) {
  struct Case {
    const char* path;
    size_t width;
    const char* shown;
  };
  const Case cases[] = {
      {"C:\\TMP\\UX\\DST\\", 18, "C:\\TMP\\UX\\DST\\"},
      {"C:\\HOME\\ME\\ARCHIVE\\2022\\2022-01\\", 18, "C:\\...022\\2022-01\\"},
      {"C:\\HOME\\ME\\ARCHIVE\\2022\\2022-10\\", 18, "C:\\...022\\2022-10\\"},
      {"A:\\BACKUP\\PHOTOS\\", 10, "A:\\...TOS\\"},
      {"C:\\HOME\\ME\\Отчёты\\Квартал\\", 18, "C:\\...ёты\\Квартал\\"},
      {"C:\\HOME\\ME\\写真\\日本\\", 18, "C:\\...E\\写真\\日本\\"},
      {"C:\\HOME\\ME\\写真\\日本\\", 17, "C:\\...\\写真\\日本\\"},
      {"C:\\HOME\\ME\\写真\\日本\\", 16, "C:\\...写真\\日本\\"},
      {"C:\\HOME\\ME\\写真\\日本\\", 15, "C:\\...真\\日本\\"},  // not half of 写
      {"C:\\HOME\\ME\\", 6, "...ME\\"},  // no room for the drive as well
      {"C:\\HOME\\ME\\", 7, "C:\\...\\"},
      {"\\\\SERVER\\SHARE\\DIR\\", 12, "...HARE\\DIR\\"},  // no drive to keep
      {"C:\\HOME\\ME\\", 3, "ME\\"},
      {"C:\\HOME\\ME\\", 0, ""},
  };
  for (const Case& c : cases) {
    const CellText shown = FitPath(Narrow(c.path), c.width);
    EXPECT_EQ(CellsUtf8(shown), c.shown) << c.path << " in " << c.width;
    EXPECT_LE(shown.size(), c.width) << c.path << " in " << c.width;
  }
}

class NameCellsTest : public ScreenTest {};

// The console's display decides: its characters where it shows UTF-8, code page 437
// glyphs or "?" elsewhere; the program's own text is code page 437 either way.
TEST_F(NameCellsTest, TheDisplayDecides) {
  terminal_.SetUtf8(true);
  EXPECT_EQ(NameCells(console_, "Отчёт.txt"), U"Отчёт.txt");
  EXPECT_EQ(NameCells(console_, "日.txt"), (CellText{U'日', kWideTail, '.', 't', 'x', 't'}));
  terminal_.SetUtf8(false);
  EXPECT_EQ(NameCells(console_, "Отчёт.txt"), U"?????.txt");
  EXPECT_EQ(NameCells(console_, "日.txt"), U"?.txt");
  EXPECT_EQ(Cp437Cells("\xDA\xC4 A\x01"), U"\u250C\u2500 A\u263A");
}

}  // namespace
}  // namespace merlox
