// The space of FAT sticks through fusefat, which tells no size of a small stick: a stick
// given a size is spanned exactly as a floppy is (what it holds counted at each disk's
// start and as the run writes), and one without a size ends with "Disk is full" when it
// is full, with no made-up free space on the panel.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "testing/dos_fixture.h"
#include "testing/fuse_medium.h"
#include "testing/merlox_run.h"
#include "testing/temp_dir.h"
#include "testing/tmux_session.h"

namespace merlox {
namespace {

using testing::FuseMedium;
using testing::ReadFile;

constexpr uint64_t kStickBytes = 64ull << 20;
constexpr size_t kFileBytes = 4000000;
// Even seconds: FAT keeps a file's time to 2 seconds.
constexpr int64_t kFirstTime = 1588672800;

// The source tree: `dirs` folders of `perDir` files of kFileBytes, each of its own bytes
// and time. Returns the files' paths relative to `root`.
std::vector<std::string> MakeTree(const std::string& root, int dirs, int perDir) {
  std::vector<std::string> files;
  for (int d = 0; d < dirs; ++d) {
    const std::string dir = std::string(1, static_cast<char>('a' + d));
    testing::MakeDirs(root + "/" + dir);
    for (int f = 0; f < perDir; ++f) {
      const std::string name = dir + "/f" + std::to_string(f) + ".bin";
      std::string content(kFileBytes, static_cast<char>('A' + static_cast<int>(files.size())));
      content.replace(0, name.size(), name);
      testing::WriteFile(root + "/" + name, content);
      testing::SetMtime(root + "/" + name, kFirstTime + 2 * static_cast<int64_t>(files.size()));
      files.push_back(name);
    }
  }
  return files;
}

int64_t MtimeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_mtim.tv_sec : -1;
}

// The files of `files` that stick `at` holds whole, with their source's time; a file there
// that differs is named in *wrong.
std::vector<std::string> WholeOn(const std::string& at, const std::string& source,
                                 const std::vector<std::string>& files, std::string* wrong) {
  std::vector<std::string> whole;
  for (const std::string& name : files) {
    if (!testing::Exists(at + "/" + name)) continue;
    if (ReadFile(at + "/" + name) != ReadFile(source + "/" + name) ||
        MtimeOf(at + "/" + name) != MtimeOf(source + "/" + name)) {
      *wrong += " " + name;
      continue;
    }
    whole.push_back(name);
  }
  return whole;
}

// Sticks swapped at one mount point while the disk-change box waits, for a tree of
// 120,000,000 bytes in 30 files.
struct SpanCase {
  const char* what;
  FuseMedium::Kind kind;
  const char* size;         // MERLOX_DRIVE_A_SIZE; empty: none
  size_t onFirst;           // the files the first stick takes before the box comes
};

class StickSpanEndToEndTest : public ::testing::TestWithParam<SpanCase> {};

// Each stick takes the files that fit, the next one brings up the box, the second stick
// takes the rest. After both are plugged in again, every file is whole on one of them,
// with its time.
TEST_P(StickSpanEndToEndTest, EveryFileIsWholeOnOneStickWithItsTime) {
  const SpanCase c = GetParam();
  FuseMedium first(c.kind, kStickBytes);
  if (!first.mounted()) GTEST_SKIP() << first.why();
  FuseMedium second(c.kind, kStickBytes);
  ASSERT_TRUE(second.mounted() && second.Unmount());
  testing::TempDir work;
  const std::vector<std::string> files = MakeTree(work.Path("src"), 3, 10);
  testing::MerloxStart start;
  start.workingDir = work.path();
  start.args = {"src\\*.*", "A:\\", "/R", "/L@run.log"};
  start.env = {{"MERLOX_DRIVE_A", first.path()}};
  if (*c.size != 0) start.env["MERLOX_DRIVE_A_SIZE"] = c.size;
  start.after = "printf 'AFTER-MARK\\n'";
  testing::MerloxRun run(start);
  ASSERT_TRUE(testing::SwapSticksAtTheBox(run, first, second, "AFTER-MARK"))
      << run.session().Capture();
  ASSERT_TRUE(run.WaitForExit(60)) << run.session().Capture();
  EXPECT_EQ(run.ExitStatus(), 0) << run.session().Capture();
  const std::string log = ReadFile(work.Path("run.log"));
  EXPECT_NE(log.find("\r\nA total of 30 files were copied\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("Copy failed"), std::string::npos) << log;

  ASSERT_TRUE(second.Unmount());
  std::string wrong;
  std::map<std::string, int> disks;
  for (FuseMedium* stick : {&first, &second}) {
    ASSERT_TRUE(stick->MountAt(stick->path()));
    const std::vector<std::string> whole = WholeOn(stick->path(), work.Path("src"), files, &wrong);
    EXPECT_EQ(whole.size(), stick == &first ? c.onFirst : files.size() - c.onFirst) << c.what;
    for (const std::string& name : whole) ++disks[name];
    ASSERT_TRUE(stick->Unmount());
  }
  EXPECT_EQ(wrong, "");
  for (const std::string& name : files) EXPECT_EQ(disks[name], 1) << name;
}

// fusefat tells no size of the FAT32 stick: given 60M, it counts what the run writes, and
// a 16th file would pass 60M with what 15 take. The FAT16 stick tells its size: 16 files
// of whole 4 KiB clusters fit in its 65,452 KiB, a 17th does not.
INSTANTIATE_TEST_SUITE_P(
    Sticks, StickSpanEndToEndTest,
    ::testing::Values(SpanCase{"Fat32GivenASize", FuseMedium::Kind::kFat32, "60M", 15},
                      SpanCase{"Fat16ThatTellsItsSize", FuseMedium::Kind::kFat16, "", 16}),
    [](const ::testing::TestParamInfo<SpanCase>& span) { return std::string(span.param.what); });

// No size given, and fusefat tells none: the panel's Free Space field stays empty, and
// the stick that is full ends the run with "Disk is full", the medium's failure (fusefat
// answers "not permitted"), the copy that did not fit leaving nothing behind.
TEST(StickSpaceEndToEndTest, AFullStickWithoutASizeSaysDiskIsFull) {
  FuseMedium stick(FuseMedium::Kind::kFat32, 40ull << 20);
  if (!stick.mounted()) GTEST_SKIP() << stick.why();
  testing::TempDir work;
  const std::vector<std::string> files = MakeTree(work.Path("src"), 1, 12);
  testing::MerloxStart start;
  start.workingDir = work.path();
  start.args = {"src\\a\\*.*", "A:\\", "/L@run.log"};
  start.env = {{"MERLOX_DRIVE_A", stick.path()}};
  start.after = "printf 'AFTER-MARK\\n'";
  testing::MerloxRun run(start);
  // The box after the completion tells the error the run ends with.
  ASSERT_TRUE(run.WaitFor("Disk is full", 300)) << run.session().Capture();
  run.Press("Enter");
  ASSERT_TRUE(run.WaitFor("AFTER-MARK", 60)) << run.session().Capture();
  ASSERT_TRUE(run.WaitForExit(60)) << run.session().Capture();
  EXPECT_EQ(run.ExitStatus(), 1);
  ASSERT_FALSE(run.PanelRow(14).empty()) << run.session().Capture();
  EXPECT_EQ(testing::Glyphs(run.PanelRow(14), 42, 25), "Free Space :" + std::string(13, ' '));

  const std::string log = ReadFile(work.Path("run.log"));
  EXPECT_NE(log.find("\r\n              Copy failed - Disk is full\r\n"), std::string::npos) << log;
  std::vector<std::string> names;
  for (const std::string& name : files) names.push_back(name.substr(2));
  ASSERT_TRUE(stick.Remount());
  std::string wrong;
  const std::vector<std::string> whole = WholeOn(stick.path(), work.Path("src/a"), names, &wrong);
  EXPECT_EQ(wrong, "");
  // 40 MiB of FAT32 take ten files of 4,000,000 bytes; the eleventh met the full stick.
  EXPECT_EQ(whole.size(), 10u) << testing::ListDir(stick.path());
  EXPECT_EQ(testing::ListDir(stick.path()).find(".~mx"), std::string::npos);
  const std::string copied = "A total of " + std::to_string(whole.size()) + " files were copied";
  EXPECT_NE(log.find(copied), std::string::npos) << log;
}

}  // namespace
}  // namespace merlox
