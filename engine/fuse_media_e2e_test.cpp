// Runs onto sticks as users have them: FAT32 and exFAT images through their FUSE drivers,
// end to end. Nothing may be lost on them: every source is whole at the source or whole
// at the destination.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/dos_fixture.h"
#include "testing/fuse_medium.h"
#include "testing/merlox_run.h"
#include "testing/temp_dir.h"

namespace merlox {
namespace {

using testing::DosPath;
using testing::FuseMedium;
using testing::ListDir;
using testing::ReadFile;
using testing::WriteFile;

constexpr uint64_t kStickBytes = 64ull << 20;
const FuseMedium::Kind kKinds[] = {FuseMedium::Kind::kFat32, FuseMedium::Kind::kExfat};

class FuseMediaEndToEndTest : public ::testing::TestWithParam<FuseMedium::Kind> {
 protected:
  // The stick as drive A, as the README's recipe maps it, with the log beside the test.
  // fusefat tells no size (its file system has 0 blocks, every file "larger than the
  // disk"), so the FAT stick's size is given, as a user of that driver gives it.
  testing::HeadlessResult Run(const FuseMedium& stick, const std::vector<std::string>& options,
                              const std::string& spec = "*.*") {
    testing::MerloxStart start;
    start.args = {DosPath(src_.path()) + "\\" + spec, "A:\\"};
    start.args.insert(start.args.end(), options.begin(), options.end());
    start.args.push_back("/L@" + DosPath(work_.Path("RUN.LOG")));
    start.env = {{"MERLOX_DRIVE_A", stick.path()}};
    if (GetParam() == FuseMedium::Kind::kFat32) start.env["MERLOX_DRIVE_A_SIZE"] = "48M";
    start.workingDir = work_.path();
    return testing::RunHeadless(start);
  }

  testing::TempDir work_;
  testing::TempDir src_;
};

TEST_P(FuseMediaEndToEndTest, ASecondBackupRunKeepsTheFirstCopyAsItsBackup) {
  FuseMedium stick(GetParam(), kStickBytes);
  if (!stick.mounted()) GTEST_SKIP() << KindName(GetParam()) << ": " << stick.why();
  WriteFile(src_.Path("report.pdf"), "first report");
  WriteFile(src_.Path("notes.txt"), "notes");
  testing::HeadlessResult first = Run(stick, {"/V"});
  ASSERT_EQ(first.status, 0) << first.err;
  WriteFile(src_.Path("report.pdf"), "second report");

  testing::HeadlessResult second = Run(stick, {"/V"});
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.err, "");
  EXPECT_EQ(ListDir(stick.path()), "notes.SAV notes.txt report.SAV report.pdf");
  EXPECT_EQ(ReadFile(stick.Path("report.pdf")), "second report");
  EXPECT_EQ(ReadFile(stick.Path("report.SAV")), "first report");
  EXPECT_EQ(ReadFile(stick.Path("notes.SAV")), "notes");
}

INSTANTIATE_TEST_SUITE_P(Sticks, FuseMediaEndToEndTest, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<FuseMedium::Kind>& info) {
                           return std::string(info.param == FuseMedium::Kind::kFat32 ? "Fat32"
                                                                                     : "Exfat");
                         });

}  // namespace
}  // namespace merlox
