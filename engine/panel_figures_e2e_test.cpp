// The disk panel's figures at a terminal are those of a run one file at a time, with one
// file in flight and with eight: Free Space is the space before the file was written
// (never lowered by the copies ahead of it), Bytes Used counts only files that were copied.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/ascii.h"
#include "testing/captured_screen.h"
#include "testing/dos_fixture.h"
#include "testing/merlox_run.h"
#include "testing/temp_dir.h"
#include "testing/tmux_session.h"

namespace merlox {
namespace {

using testing::DosPath;

// `count` files of `size` bytes in `dir`; their names in the order the directory gives them,
// the order of a run.
std::vector<std::string> MakeFiles(const std::string& dir, int count, size_t size) {
  testing::MakeDirs(dir);
  for (int i = 0; i < count; ++i) {
    testing::WriteFile(dir + "/f" + std::to_string(i) + ".bin", std::string(size, 'x'));
  }
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// The disk panel's figures as the final print left them: rows 10 to 14 from column 42.
struct Figures {
  std::string fileNo, bytesUsed, freeSpace;
};
Figures FiguresOf(testing::MerloxRun& run) {
  return {testing::Glyphs(run.PanelRow(11), 42, 25), testing::Glyphs(run.PanelRow(13), 42, 25),
          testing::Glyphs(run.PanelRow(14), 42, 25)};
}

// Onto a tmpfs of 16 MiB of its own, whose every file takes whole pages of 4 KiB: the last
// file's Free Space is 16 MiB less the pages of the files before it.
TEST(PanelFiguresEndToEnd, FreeSpaceIsTheSpaceBeforeTheFileWasWritten) {
  if (!testing::IsRoot()) GTEST_SKIP() << "mounting needs root";
  struct Case {
    int files;
    size_t size;
    const char* bytesUsed;
    const char* freeSpace;  // 16,777,216 less (files - 1) x the file's pages
  };
  const Case cases[] = {
      {2, 5000, "Bytes Used :       10,000", "Free Space :   16,769,024"},
      {40, 100000, "Bytes Used :    4,000,000", "Free Space :   12,783,616"},
  };
  for (const Case& c : cases) {
    for (const char* jobs : {"1", "8"}) {
      SCOPED_TRACE(std::to_string(c.files) + " files, MERLOX_JOBS=" + jobs);
      testing::ScratchMount disk("16m");
      ASSERT_TRUE(disk.mounted());
      testing::TempDir work;
      MakeFiles(work.Path("src"), c.files, c.size);
      testing::MerloxStart start;
      start.workingDir = work.path();
      start.args = {"src\\*.*", host::AsciiUpperCase(DosPath(disk.path()))};
      start.env = {{"MERLOX_JOBS", jobs}};
      start.after = "printf 'AFTER-MARK\\n'";
      testing::MerloxRun run(start);
      ASSERT_TRUE(run.WaitFor("AFTER-MARK", 60)) << run.session().Capture();
      ASSERT_TRUE(run.WaitForExit(60)) << run.session().Capture();
      EXPECT_EQ(run.ExitStatus(), 0);
      const Figures figures = FiguresOf(run);
      const std::string count = std::to_string(c.files);
      EXPECT_EQ(figures.fileNo, "File No    :   " + std::string(10 - count.size(), ' ') + count);
      EXPECT_EQ(figures.bytesUsed, c.bytesUsed);
      EXPECT_EQ(figures.freeSpace, c.freeSpace);
    }
  }
}

// Six files of 1,000,000 bytes, one that the user may not read: it is skipped for its own
// failure, and its size is taken out of Bytes Used again, also when it is the last file.
TEST(PanelFiguresEndToEnd, BytesUsedCountsOnlyTheFilesCopied) {
  if (!testing::IsRoot()) GTEST_SKIP() << "changing user needs root";
  const testing::SharedProgram program;
  for (const size_t unreadable : {size_t{2}, size_t{5}}) {
    for (const char* jobs : {"1", "8"}) {
      SCOPED_TRACE("file " + std::to_string(unreadable + 1) + " unreadable, MERLOX_JOBS=" + jobs);
      testing::TempDir work;
      ASSERT_EQ(::chmod(work.path().c_str(), 0777), 0);
      const std::vector<std::string> names = MakeFiles(work.Path("src"), 6, 1000000);
      ASSERT_EQ(::chmod(work.Path("src/" + names[unreadable]).c_str(), 0), 0);
      testing::MakeDir(work.Path("out"));
      ASSERT_EQ(::chmod(work.Path("out").c_str(), 0777), 0);
      testing::MerloxStart start;
      start.binary = program.AsNobody();
      start.workingDir = work.path();
      start.args = {"src\\*.*", "out"};
      start.env = {{"MERLOX_JOBS", jobs}};
      start.after = "printf 'AFTER-MARK\\n'";
      testing::MerloxRun run(start);
      ASSERT_TRUE(run.WaitFor("1 files could not be copied", 60)) << run.session().Capture();
      run.Press("Enter");
      ASSERT_TRUE(run.WaitFor("AFTER-MARK", 60)) << run.session().Capture();
      ASSERT_TRUE(run.WaitForExit(60)) << run.session().Capture();
      EXPECT_EQ(run.ExitStatus(), 1);
      const Figures figures = FiguresOf(run);
      EXPECT_EQ(figures.fileNo, "File No    :            6");
      EXPECT_EQ(figures.bytesUsed, "Bytes Used :    5,000,000");
    }
  }
}

}  // namespace
}  // namespace merlox
