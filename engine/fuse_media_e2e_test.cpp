// Runs onto sticks as users have them: FAT32 and exFAT images through their FUSE drivers,
// end to end. Nothing may be lost on them: every source is whole at the source or whole
// at the destination.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/dos_fixture.h"
#include "testing/fuse_medium.h"
#include "testing/merlox_run.h"
#include "testing/tmux_session.h"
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

// Names that a stick refuses ("?" on both; a letter outside ASCII through fusefat, where
// exfat-fuse takes it) are the files' own failure: each is reported and the run goes on;
// under a move its source stays.
TEST_P(FuseMediaEndToEndTest, NamesTheStickRefusesAreReportedAndTheRunGoesOn) {
  FuseMedium stick(GetParam(), kStickBytes);
  if (!stick.mounted()) GTEST_SKIP() << KindName(GetParam()) << ": " << stick.why();
  const std::string letter = "\xC3\x9C" "ber.txt";
  WriteFile(src_.Path("what?.txt"), "a question");
  WriteFile(src_.Path(letter), "about");
  WriteFile(src_.Path("plain.txt"), "plain");
  const testing::HeadlessResult result = Run(stick, {"/M", "/V"});
  EXPECT_EQ(result.status, 1) << result.err;
  const std::string questionLine = "merlox: Bad filename - A:\\what?.txt\n";
  const std::string log = ReadFile(work_.Path("RUN.LOG"));
  EXPECT_NE(log.find("A:\\what?.txt\r\n              File skipped, cannot be copied - Bad "
                     "filename\r\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(ReadFile(stick.Path("plain.txt")), "plain");
  if (GetParam() == FuseMedium::Kind::kFat32) {
    // In the order of the listing, which is not sorted.
    const std::string letterLine = "merlox: Bad filename - A:\\" + letter + "\n";
    EXPECT_TRUE(result.err == questionLine + letterLine || result.err == letterLine + questionLine)
        << result.err;
    EXPECT_EQ(ListDir(stick.path()), "plain.txt");
    EXPECT_EQ(ListDir(src_.path()), "what?.txt " + letter);
    EXPECT_NE(log.find("A total of 1 files were copied"), std::string::npos) << log;
  } else {
    EXPECT_EQ(result.err, questionLine);
    EXPECT_EQ(ListDir(stick.path()), "plain.txt " + letter);
    EXPECT_EQ(ReadFile(stick.Path(letter)), "about");
    EXPECT_EQ(ListDir(src_.path()), "what?.txt");
    EXPECT_NE(log.find("A total of 2 files were copied"), std::string::npos) << log;
  }
}

// A file larger than FAT32 holds is refused before a byte of it is written, and the run
// goes on with the next file.
TEST(FuseFatEndToEndTest, AFileOverFourGibibytesIsSkippedAtOnce) {
  FuseMedium stick(FuseMedium::Kind::kFat32, kStickBytes);
  if (!stick.mounted()) GTEST_SKIP() << stick.why();
  testing::TempDir work;
  testing::TempDir src;
  ASSERT_EQ(testing::Shell("truncate -s 5G " + testing::ShellQuote(src.Path("big.bin"))), 0);
  WriteFile(src.Path("small.txt"), "small");
  testing::MerloxStart start;
  start.args = {DosPath(src.path()) + "\\*.*", "A:\\", "/M", "/L@" + DosPath(work.Path("RUN.LOG"))};
  // A size that lets the file pass the space tests: only the file system's bound is left.
  start.env = {{"MERLOX_DRIVE_A", stick.path()}, {"MERLOX_DRIVE_A_SIZE", "8G"}};
  start.workingDir = work.path();
  const testing::HeadlessResult result = testing::RunHeadless(start);
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_EQ(result.err, "merlox: File skipped, larger than the file system allows - A:\\big.bin\n");
  EXPECT_EQ(ListDir(stick.path()), "small.txt");
  EXPECT_EQ(ListDir(src.path()), "big.bin");
  const std::string log = ReadFile(work.Path("RUN.LOG"));
  EXPECT_NE(log.find("A:\\big.bin\r\n              File skipped, larger than the file system "
                     "allows\r\n"),
            std::string::npos)
      << log;
}

INSTANTIATE_TEST_SUITE_P(Sticks, FuseMediaEndToEndTest, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<FuseMedium::Kind>& info) {
                           return std::string(info.param == FuseMedium::Kind::kFat32 ? "Fat32"
                                                                                     : "Exfat");
                         });

}  // namespace
}  // namespace merlox
