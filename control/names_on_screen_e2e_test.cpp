// Host names on the panel and in a box in a real terminal (tmux), cell by cell: under a
// UTF-8 locale each character as itself, in one cell or two for a wide one; elsewhere one
// cell per character, its code page 437 glyph or "?"; bytes that are not UTF-8 as their
// code page 437 glyphs. And a terminal smaller than the screen: clipped, never wrapped.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "testing/captured_screen.h"
#include "testing/merlox_run.h"
#include "testing/temp_dir.h"

namespace merlox {
namespace {

using testing::Glyphs;
using testing::MerloxRun;
using testing::MerloxStart;
using testing::ScreenCell;

constexpr int kWindowColor = 0x3F;  // bright white on cyan

// A run that copies the one file `name` from src/ into out/, in a terminal of the size
// given; the run has ended when this returns.
struct OneFileRun {
  testing::TempDir dir;
  MerloxStart start;
  explicit OneFileRun(const std::string& name, int cols = 80, int rows = 25) {
    testing::MakeDir(dir.Path("src"));
    testing::MakeDir(dir.Path("out"));
    testing::WriteFile(dir.Path("src/" + name), "x");
    start.args = {"src\\*.*", "out"};
    start.workingDir = dir.path();
    start.cols = cols;
    start.rows = rows;
  }
};

TEST(NamesOnScreenEndToEnd, EachCharacterOfANameIsShownAsItself) {
  const struct {
    std::string name;
    std::string field;  // the 18 cells of the File fields
  } cases[] = {
      {"caf\xC3\xA9.txt", "caf\xC3\xA9.txt          "},
      {"\xC3\x9C" "ber uns.docx", "\xC3\x9C" "ber uns.docx     "},
      // Wide: two cells each.
      {"\xE6\x97\xA5\xE6\x9C\xAC.txt", "\xE6\x97\xA5\xE6\x9C\xAC.txt          "},
      // Not UTF-8 (Latin-1 e acute, E9h): the code page 437 glyph of the byte, Theta.
      {"\xE9t\xE9.txt", "\xCE\x98t\xCE\x98.txt           "},
      // Longer than the field: shortened by cells, not bytes.
      {"\xC3\x9C" "berraschungsparty-Einladung.docx", "\xC3\x9C" "berras...ung.docx"},
  };
  for (const auto& c : cases) {
    OneFileRun one(c.name);
    MerloxRun run(one.start);
    ASSERT_TRUE(run.WaitForExit(20)) << run.session().Capture();
    EXPECT_EQ(run.ExitStatus(), 0) << c.name;
    for (int row : {7, 14}) {
      const std::vector<ScreenCell> cells = run.PanelRow(row);
      ASSERT_EQ(cells.size(), 80u) << c.name << "\n" << run.session().Capture();
      EXPECT_EQ(Glyphs(cells, 10, 11), "File     : ") << c.name;
      EXPECT_EQ(Glyphs(cells, 21, 18), c.field) << c.name << " row " << row;
      for (int col = 21; col <= 38; ++col) {
        EXPECT_EQ(cells[col - 1].attr, kWindowColor) << c.name << " row " << row << " " << col;
      }
      // The disk panel's frame stays in its column: its top corner, then its side.
      EXPECT_EQ(Glyphs(cells, 39, 1), row == 7 ? "\xE2\x94\x8C" : "\xE2\x94\x82")
          << c.name << " row " << row;
    }
    EXPECT_EQ(testing::ListDir(one.dir.Path("out")), c.name);
  }
}

// Names in three scripts, in the box that stops the run and on the panel, under a UTF-8
// locale and under C. The file does not fit the free space of a fixed-size drive D
// (2,048 bytes, 1,024 of them taken), so its box waits for a key over the live panel;
// Esc ends the run and the panel is printed into the normal screen. Every field and frame
// is looked for in the column its cells put it in.
TEST(NamesOnScreenEndToEnd, NamesInEveryScriptInABoxAndOnThePanel) {
  const std::string bar = "\xE2\x94\x82", corner = "\xE2\x94\x8C";
  const std::string boxTail = " is larger than available space on destination";
  const struct {
    std::string name;
    bool utf8;
    std::string shown;  // the name as the screen shows it
    int cells;          // the cells it takes
    int boxLeft;        // the box's frame: a text of L cells starts it at (78 - L) / 2
  } cases[] = {
      {"Отчёт.txt", true, "Отчёт.txt", 9, 11},
      {"Ελληνικά.txt", true, "Ελληνικά.txt", 12, 9},
      {"日本語メモ.txt", true, "日本語メモ.txt", 14, 8},
      {"Отчёт.txt", false, "?????.txt", 9, 11},
      {"Ελληνικά.txt", false, "????????.txt", 12, 9},
      {"日本語メモ.txt", false, "?????.txt", 9, 11},
  };
  for (const auto& c : cases) {
    const std::string label = c.name + (c.utf8 ? " in C.UTF-8" : " in C");
    OneFileRun one(c.name);
    testing::WriteFile(one.dir.Path("src/" + c.name), std::string(1500, 'x'));
    testing::MakeDir(one.dir.Path("d"));
    testing::WriteFile(one.dir.Path("d/taken"), std::string(1024, 't'));
    one.start.args = {"src\\*.*", "D:"};
    one.start.env = {{"MERLOX_DRIVE_D", one.dir.Path("d")}, {"MERLOX_DRIVE_D_SIZE", "2K"}};
    if (!c.utf8) one.start.env.insert({{"LANG", "C"}, {"LC_ALL", "C"}});
    const std::string v = c.utf8 ? bar : "|", tl = c.utf8 ? corner : "+";
    const std::string tr = c.utf8 ? "\xE2\x94\x90" : "+";
    MerloxRun run(one.start);
    ASSERT_TRUE(run.WaitFor(boxTail)) << label << "\n" << run.session().Capture();

    const testing::CapturedScreen live(run.session().Capture(true));
    const int length = c.cells + static_cast<int>(boxTail.size());
    const int right = c.boxLeft + length + 3;
    const std::vector<ScreenCell> text = live.Row(11);
    EXPECT_EQ(Glyphs(text, c.boxLeft, length + 4), v + " " + c.shown + boxTail + " " + v)
        << label;
    const std::vector<ScreenCell> top = live.Row(9);
    EXPECT_EQ(Glyphs(top, c.boxLeft, 1), tl) << label;
    EXPECT_EQ(Glyphs(top, right, 1), tr) << label;
    // The name on the disk panel's status line, before the state word at column 57.
    EXPECT_EQ(Glyphs(live.Row(8), 41, 29),
              c.shown + std::string(16 - c.cells, ' ') + "{ Checking }" + v)
        << label;
    EXPECT_EQ(Glyphs(live.Row(7), 21, 19), c.shown + std::string(18 - c.cells, ' ') + tl)
        << label;
    run.Press("Escape");
    ASSERT_TRUE(run.WaitForExit(20)) << label << "\n" << run.session().Capture();
    EXPECT_EQ(run.ExitStatus(), 1) << label;

    for (int row : {7, 14}) {
      const std::vector<ScreenCell> cells = run.PanelRow(row);
      ASSERT_EQ(cells.size(), 80u) << label << "\n" << run.session().Capture();
      EXPECT_EQ(Glyphs(cells, 10, 30), "File     : " + c.shown + std::string(18 - c.cells, ' ') +
                                          (row == 7 ? tl : v))
          << label << " row " << row;
      for (int col = 21; col <= 38; ++col) {
        EXPECT_EQ(cells[col - 1].attr, kWindowColor) << label << " row " << row << " " << col;
      }
    }
    EXPECT_EQ(testing::ListDir(one.dir.Path("d")), "taken") << label;
  }
}

// At 60 x 20 the screen's top left part is shown, the final print too: every row cut at
// column 60 and none carried onto the next line; standard error names the size needed.
TEST(NamesOnScreenEndToEnd, ASmallTerminalIsClippedNeverWrapped) {
  OneFileRun one("caf\xC3\xA9.txt", 60, 20);
  MerloxRun run(one.start);
  ASSERT_TRUE(run.WaitForExit(20)) << run.session().Capture();
  EXPECT_EQ(run.ExitStatus(), 0);
  const std::string bar = "\xE2\x94\x82";
  std::string bottomFrame;
  for (int i = 0; i < 21; ++i) bottomFrame += "\xE2\x94\x80";
  const struct {
    int row;
    int width;
    std::string text;  // the row's cells from column 1
  } rows[] = {
      // Free Space's digits stand in columns 57 to 66 of the grid and depend on the disk.
      {14, 56, "     " + bar + "   File     : caf\xC3\xA9.txt          " + bar +
                   "  Free Space :   "},
      {15, 60, "     " + bar + std::string(32, ' ') + bar + std::string(21, ' ')},
      {16, 60, "     " + bar + " Total Disks:          1        \xE2\x94\x94" + bottomFrame},
      {17, 60, "     " + bar + " Total Files:          1" + std::string(30, ' ')},
  };
  for (const auto& r : rows) {
    const std::vector<ScreenCell> cells = run.PanelRow(r.row);
    ASSERT_EQ(cells.size(), 80u) << run.session().Capture();
    EXPECT_EQ(Glyphs(cells, 1, r.width), r.text) << "row " << r.row << "\n"
                                                  << run.session().Capture();
  }
  const std::string screen = run.session().Capture();
  const std::string line = "merlox: the screen needs 80 x 25; this terminal is 60 x 20";
  ASSERT_NE(screen.find(line), std::string::npos) << screen;
  EXPECT_EQ(screen.find(line), screen.rfind(line)) << screen;
  EXPECT_EQ(testing::ListDir(one.dir.Path("out")), "caf\xC3\xA9.txt");
}

// Ended by a signal while it waits at a box, the run on a small terminal says the size
// needed too.
TEST(NamesOnScreenEndToEnd, ASmallTerminalIsToldItsSizeAfterASignalToo) {
  OneFileRun one("caf\xC3\xA9.txt", 60, 20);
  one.start.args.push_back("/P");
  one.start.env = {{"MERLOX_LPT1", one.dir.Path("no-printer")}};
  MerloxRun run(one.start);
  ASSERT_TRUE(run.WaitFor("not ready")) << run.session().Capture();
  run.session().SignalProgram(SIGTERM);
  ASSERT_TRUE(run.WaitForExit(20)) << run.session().Capture();
  EXPECT_EQ(run.ExitStatus(), 128 + SIGTERM);
  const std::string screen = run.session().Capture();
  const std::string line = "merlox: the screen needs 80 x 25; this terminal is 60 x 20";
  ASSERT_NE(screen.find(line), std::string::npos) << screen;
  EXPECT_EQ(screen.find(line), screen.rfind(line)) << screen;
}

}  // namespace
}  // namespace merlox
