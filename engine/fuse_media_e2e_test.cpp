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
  // fusefat tells no size: the stick counts as one of room enough.
  testing::HeadlessResult Run(const FuseMedium& stick, const std::vector<std::string>& options,
                              const std::string& spec = "*.*") {
    testing::MerloxStart start;
    start.args = {DosPath(src_.path()) + "\\" + spec, "A:\\"};
    start.args.insert(start.args.end(), options.begin(), options.end());
    start.args.push_back("/L@" + DosPath(work_.Path("RUN.LOG")));
    start.env = {{"MERLOX_DRIVE_A", stick.path()}};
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

// Two sources whose names differ only in case, onto a stick that folds case: the first
// is copied, the second is the file the run wrote (whatever numbers FUSE gives the two
// spellings), so it is reported and not copied, and under a move its source stays.
TEST_P(FuseMediaEndToEndTest, CaseTwinsLoseNothing) {
  const std::vector<std::string> cases[] = {{"/M", "/O"}, {"/MQ", "/O"}, {"/V", "/M", "/O"}, {"/U"}};
  const std::pair<std::string, std::string> twins[] = {{"report.txt", "lower-case report"},
                                                       {"REPORT.TXT", "UPPER-CASE REPORT"}};
  for (const std::vector<std::string>& options : cases) {
    FuseMedium stick(GetParam(), kStickBytes);
    if (!stick.mounted()) GTEST_SKIP() << KindName(GetParam()) << ": " << stick.why();
    testing::Shell("rm -f " + testing::ShellQuote(src_.path()) + "/*");
    for (const auto& [name, content] : twins) WriteFile(src_.Path(name), content);
    const bool moving = options[0] != "/U";
    const testing::HeadlessResult result = Run(stick, options);
    EXPECT_EQ(result.status, 1) << options[0] << result.err;
    const std::vector<std::string> onStick = {ListDir(stick.path())};
    ASSERT_TRUE(onStick[0] == "report.txt" || onStick[0] == "REPORT.TXT") << options[0] << onStick[0];
    const std::string copied = ReadFile(stick.Path(onStick[0]));
    // Every source is whole at the source or whole on the stick, and one only is copied.
    int onTheStick = 0;
    for (const auto& [name, content] : twins) {
      const bool there = copied == content;
      onTheStick += there ? 1 : 0;
      if (!there || !moving) {
        EXPECT_EQ(ReadFile(src_.Path(name)), content) << options[0] << " " << name;
      } else {
        EXPECT_FALSE(testing::Exists(src_.Path(name))) << options[0] << " " << name;
      }
      if (!there) {
        EXPECT_EQ(result.err, "merlox: File already exists - A:\\" + name + "\n") << options[0];
      }
    }
    EXPECT_EQ(onTheStick, 1) << options[0] << " " << copied;
  }
}

// Identity by inode numbers does not hold on the stick: each spelling of a directory's
// name has a number of its own. The refusal to copy a directory onto itself and the tree
// walk's leaving out of its destination go by the names the stick lists.
TEST_P(FuseMediaEndToEndTest, ADirectoryIsItselfWhateverTheSpellingOfItsName) {
  FuseMedium stick(GetParam(), kStickBytes);
  if (!stick.mounted()) GTEST_SKIP() << KindName(GetParam()) << ": " << stick.why();
  testing::MakeDir(stick.Path("Sub"));
  WriteFile(stick.Path("Sub/a.txt"), "alpha");
  testing::MakeDir(stick.Path("backup"));
  WriteFile(stick.Path("backup/old.txt"), "old");
  WriteFile(stick.Path("top.txt"), "top");

  // Drives A and B over one directory, spelled two ways.
  testing::MerloxStart start;
  start.args = {"A:\\*.*", "B:\\", "/M", "/O"};
  start.env = {{"MERLOX_DRIVE_A", stick.Path("Sub")}, {"MERLOX_DRIVE_B", stick.Path("SUB")}};
  start.workingDir = work_.path();
  testing::HeadlessResult result = testing::RunHeadless(start);
  EXPECT_EQ(result.status, 2) << result.err;
  EXPECT_EQ(result.err, "merlox: File cannot be copied onto itself - Source same as Destination\n");
  EXPECT_EQ(ReadFile(stick.Path("Sub/a.txt")), "alpha");

  // The whole stick into its own "backup", named in capitals: the walk leaves it out.
  start.args = {"C:\\*.*", "C:\\BACKUP", "/R"};
  start.env = {{"MERLOX_DRIVE_C", stick.path()}};
  result = testing::RunHeadless(start);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(ListDir(stick.Path("backup")), "Sub old.txt top.txt");
  EXPECT_EQ(ReadFile(stick.Path("backup/Sub/a.txt")), "alpha");
  EXPECT_EQ(ReadFile(stick.Path("backup/old.txt")), "old");
}

// Names that a stick refuses ("?" on both; letters outside ASCII such as "é" through
// fusefat, where exfat-fuse takes them) are the files' own failure: each is reported and
// the run goes on; under a move its source stays.
TEST_P(FuseMediaEndToEndTest, NamesTheStickRefusesAreReportedAndTheRunGoesOn) {
  FuseMedium stick(GetParam(), kStickBytes);
  if (!stick.mounted()) GTEST_SKIP() << KindName(GetParam()) << ": " << stick.why();
  const std::string letter = "caf\xC3\xA9.txt";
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
    EXPECT_EQ(ListDir(src_.path()), letter + " what?.txt");
    EXPECT_NE(log.find("A total of 1 files were copied"), std::string::npos) << log;
  } else {
    EXPECT_EQ(result.err, questionLine);
    EXPECT_EQ(ListDir(stick.path()), letter + " plain.txt");
    EXPECT_EQ(ReadFile(stick.Path(letter)), "about");
    EXPECT_EQ(ListDir(src_.path()), "what?.txt");
    EXPECT_NE(log.find("A total of 2 files were copied"), std::string::npos) << log;
  }
}

// A file larger than FAT32 holds is refused before a byte of it is written, and the run
// goes on with the next file: from 4 GiB, one byte over what FAT keeps, on.
TEST(FuseFatEndToEndTest, AFileOfFourGibibytesOrMoreIsSkippedAtOnce) {
  for (const char* size : {"4G", "5G"}) {
    SCOPED_TRACE(size);
    FuseMedium stick(FuseMedium::Kind::kFat32, kStickBytes);
    if (!stick.mounted()) GTEST_SKIP() << stick.why();
    testing::TempDir work;
    testing::TempDir src;
    ASSERT_EQ(testing::Shell(std::string("truncate -s ") + size + " " +
                             testing::ShellQuote(src.Path("big.bin"))),
              0);
    WriteFile(src.Path("small.txt"), "small");
    testing::MerloxStart start;
    start.args = {DosPath(src.path()) + "\\*.*", "A:\\", "/M",
                  "/L@" + DosPath(work.Path("RUN.LOG"))};
    // fusefat tells no size, so the file passes the space tests of a 64 MiB stick: only the
    // file system's bound is left to stop it.
    start.env = {{"MERLOX_DRIVE_A", stick.path()}};
    start.workingDir = work.path();
    const testing::HeadlessResult result = testing::RunHeadless(start);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.err,
              "merlox: File skipped, larger than the file system allows - A:\\big.bin\n");
    EXPECT_EQ(ListDir(stick.path()), "small.txt");
    EXPECT_EQ(ListDir(src.path()), "big.bin");
    const std::string log = ReadFile(work.Path("RUN.LOG"));
    EXPECT_NE(log.find("A:\\big.bin\r\n              File skipped, larger than the file system "
                       "allows\r\n"),
              std::string::npos)
        << log;
  }
}

INSTANTIATE_TEST_SUITE_P(Sticks, FuseMediaEndToEndTest, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<FuseMedium::Kind>& stick) {
                           return std::string(stick.param == FuseMedium::Kind::kFat32 ? "Fat32"
                                                                                      : "Exfat");
                         });

}  // namespace
}  // namespace merlox
