// The run's place below the panel in a real terminal (tmux), held in the middle of a run:
// the test program gated_merlox lets the copy of GATED.BIN go one step of 1 MiB at a time
// and moves its clock by 600 ms at each step alone, so that every cell of the two lines is
// known, with one file in flight and with eight.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/file_progress.h"
#include "engine/run_place.h"
#include "testing/captured_screen.h"
#include "testing/dos_fixture.h"
#include "testing/gated_run.h"
#include "testing/merlox_run.h"
#include "testing/temp_dir.h"

namespace merlox {
namespace {

using testing::DosPath;
using testing::WriteFile;

constexpr uint64_t kMiB = 1 << 20;
constexpr uint64_t kGatedBytes = 4 * kMiB;
constexpr int kWindow = 0x3F;

// A row as the terminal shows it: code page 437 text and attributes, 80 cells.
struct ShownRow {
  std::string text;
  std::vector<int> attrs;
  bool operator==(const ShownRow& o) const { return text == o.text && attrs == o.attrs; }
};

ShownRow RowOf(const testing::CapturedScreen& screen, int row) {
  return {screen.Cp437Text(row, 1, 80), screen.Attrs(row, 1, 80)};
}

// A line of the program below the panel: from column 6, kProgressWidth cells in the
// window's colours, the empty screen around it.
ShownRow LineRow(const std::string& line) {
  std::vector<int> attrs(80, 0x07);
  for (int col = 6; col < 6 + kProgressWidth; ++col) attrs[col - 1] = kWindow;
  return {std::string(5, ' ') + line + std::string(80 - 5 - line.size(), ' '), attrs};
}

const ShownRow kEmptyRow = {std::string(80, ' '), std::vector<int>(80, 0x07)};

TEST(RunPlaceEndToEnd, HeldMidwayTheTwoLinesShowTheFileAndTheRun) {
  for (const char* jobs : {"1", "8"}) {
    SCOPED_TRACE(std::string(jobs) + " jobs");
    testing::TempDir work;
    testing::MakeDir(work.Path("src"));
    testing::MakeDir(work.Path("src/sub"));
    testing::MakeDir(work.Path("out"));
    // A tree run takes the files of the source directory before those of "sub": the five
    // are done with while the run holds in sub\GATED.BIN, whatever order a directory gives.
    uint64_t size = 1000;
    uint64_t bytesBefore = 0;
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"}) {
      WriteFile(work.Path(std::string("src/") + name), std::string(size, name[0]));
      bytesBefore += size;
      size += 1000;
    }
    WriteFile(work.Path("src/sub/GATED.BIN"), std::string(kGatedBytes, 'g'));
    const int64_t filesBefore = 5;
    const uint64_t totalBytes = bytesBefore + kGatedBytes;

    testing::Gate gate(work.Path("gate"));
    testing::MerloxStart start;
    start.binary = testing::MerloxBinary("gated_merlox");
    start.args = {DosPath(work.Path("src")) + "\\*.*", DosPath(work.Path("out")), "/R"};
    start.env = {{"MERLOX_TEST_GATE", gate.path()},
                 {"MERLOX_TEST_GATE_ONLY_GATED", "1"},
                 {"MERLOX_TEST_CLOCK", "steps"},
                 {"MERLOX_JOBS", jobs}};
    start.workingDir = work.path();
    start.after = "printf 'AFTER-MARK\\n'";
    testing::MerloxRun run(start);
    ASSERT_TRUE(gate.Hold()) << run.session().Capture();
    // Its turn has come: the run's thread waits for its copy, whose first step waits.
    ASSERT_TRUE(run.WaitFor("GATED.BIN       { Copying  }", 60)) << run.session().Capture();
    {
      const testing::CapturedScreen screen(run.session().Capture(true));
      EXPECT_EQ(RowOf(screen, 23), kEmptyRow) << "no time has passed";
      EXPECT_EQ(RowOf(screen, 24), kEmptyRow);
    }
    for (uint64_t step = 1; step <= 3; ++step) {
      gate.Step();
      const double elapsedMs = 600.0 * static_cast<double>(step);
      const ShownRow file = LineRow(ProgressLineText(step * kMiB, kGatedBytes, elapsedMs));
      const ShownRow place = LineRow(
          RunPlaceText(filesBefore, 6, bytesBefore + step * kMiB, totalBytes, elapsedMs));
      ShownRow fileShown, placeShown;
      const bool shown = testing::WaitUntil(
          [&] {
            const testing::CapturedScreen screen(run.session().Capture(true));
            fileShown = RowOf(screen, 23);
            placeShown = RowOf(screen, 24);
            return fileShown == file && placeShown == place;
          },
          60);
      EXPECT_TRUE(shown) << step << "\n" << fileShown.text << "\n" << placeShown.text;
      EXPECT_EQ(fileShown.text, file.text) << step;
      EXPECT_EQ(placeShown.text, place.text) << step;
      EXPECT_EQ(placeShown.attrs, place.attrs) << step;
    }
    gate.Release();
    ASSERT_TRUE(run.WaitFor("AFTER-MARK", 60)) << run.session().Capture();
    ASSERT_TRUE(run.WaitForExit(60));
    EXPECT_EQ(run.ExitStatus(), 0);
    EXPECT_EQ(testing::ListDir(work.Path("out")), "a.txt b.txt c.txt d.txt e.txt sub");
    EXPECT_EQ(testing::ReadFile(work.Path("out/sub/GATED.BIN")), std::string(kGatedBytes, 'g'));
    // The final screen is the panel alone: both lines are gone.
    EXPECT_EQ(testing::Glyphs(run.PanelRow(8), 48, 13), "  COMPLETED  ");
    EXPECT_EQ(testing::Glyphs(run.PanelRow(23), 1, 80), std::string(80, ' '));
    EXPECT_EQ(testing::Glyphs(run.PanelRow(24), 1, 80), std::string(80, ' '));
  }
}

}  // namespace
}  // namespace merlox
