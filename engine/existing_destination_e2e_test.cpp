// Existing destination files end to end: the merlox program in a real terminal (tmux) on
// real directories, with and without /U and /O.
#include <gtest/gtest.h>

#include <string>

#include "host/ascii.h"
#include "testing/dos_fixture.h"
#include "testing/merlox_run.h"
#include "testing/temp_dir.h"

namespace merlox {
namespace {

using testing::DosPath;
using testing::ListDir;
using testing::ReadFile;
using testing::WriteFile;

class ExistingDestinationEndToEndTest : public ::testing::Test {
 protected:
  // Runs merlox over every file of src_ into dst_ with the options, to its end.
  void Run(const std::string& options) {
    testing::MerloxStart start;
    start.args = {DosPath(src_.path()) + "\\*.*", DosPath(dst_.path())};
    if (!options.empty()) start.args.push_back(options);
    start.workingDir = work_.path();
    testing::MerloxRun run(start);
    ASSERT_TRUE(run.WaitForExit(20)) << run.session().Capture();
    EXPECT_EQ(run.ExitStatus(), 0);
  }

  testing::TempDir work_;
  testing::TempDir src_;
  testing::TempDir dst_;
};

TEST_F(ExistingDestinationEndToEndTest, ExistingFileIsKeptAsSavWithTheNewContentInPlace) {
  WriteFile(src_.Path("DATA.DBF"), "new data");
  WriteFile(dst_.Path("DATA.DBF"), "old data");
  testing::SetMtime(dst_.Path("DATA.DBF"), 2000000000);  // newer than the source
  Run("");
  EXPECT_EQ(ListDir(dst_.path()), "DATA.DBF DATA.SAV");
  EXPECT_EQ(ReadFile(dst_.Path("DATA.DBF")), "new data");
  EXPECT_EQ(ReadFile(dst_.Path("DATA.SAV")), "old data");
}

TEST_F(ExistingDestinationEndToEndTest, UpdateSkipsANewerDestinationAndReplacesAnOlderOne) {
  WriteFile(src_.Path("NEWER.TXT"), "source newer");
  WriteFile(src_.Path("OLDER.TXT"), "source older");
  testing::SetMtime(src_.Path("NEWER.TXT"), 1700000000);
  testing::SetMtime(src_.Path("OLDER.TXT"), 1700000000);
  WriteFile(dst_.Path("NEWER.TXT"), "kept");
  WriteFile(dst_.Path("OLDER.TXT"), "replaced");
  testing::SetMtime(dst_.Path("NEWER.TXT"), 1700000000 + 3600);
  testing::SetMtime(dst_.Path("OLDER.TXT"), 1700000000 - 3600);
  Run("/U");
  EXPECT_EQ(ListDir(dst_.path()), "NEWER.TXT OLDER.SAV OLDER.TXT");
  EXPECT_EQ(ReadFile(dst_.Path("NEWER.TXT")), "kept");
  EXPECT_EQ(ReadFile(dst_.Path("OLDER.TXT")), "source older");
  EXPECT_EQ(ReadFile(dst_.Path("OLDER.SAV")), "replaced");
}

TEST_F(ExistingDestinationEndToEndTest, OverwriteReplacesWithoutBackup) {
  WriteFile(src_.Path("DATA.DBF"), "new data");
  WriteFile(dst_.Path("DATA.DBF"), "old data");
  WriteFile(dst_.Path("DATA.SAV"), "earlier backup");
  Run("/O");
  EXPECT_EQ(ListDir(dst_.path()), "DATA.DBF DATA.SAV");
  EXPECT_EQ(ReadFile(dst_.Path("DATA.DBF")), "new data");
  EXPECT_EQ(ReadFile(dst_.Path("DATA.SAV")), "earlier backup");
}

TEST_F(ExistingDestinationEndToEndTest, FileThatCannotBeBackedUpIsNotCopiedOver) {
  WriteFile(src_.Path("DATA.DBF"), "new data");
  WriteFile(dst_.Path("DATA.DBF"), "old data");
  testing::MakeDir(dst_.Path("DATA.SAV"));  // the backup name is held by a directory
  testing::MerloxStart start;
  start.args = {DosPath(src_.path()) + "\\*.*", DosPath(dst_.path())};
  start.workingDir = work_.path();
  testing::MerloxRun run(start);
  // The command text is upper-cased, and so is the path in the message.
  const std::string shown = host::AsciiUpperCase(DosPath(dst_.Path("DATA.DBF")));
  ASSERT_TRUE(run.WaitFor("Access denied - " + shown))
      << run.session().Capture();
  run.Press("Enter");
  // Told once: the run ends after its completion display without a second box.
  ASSERT_TRUE(run.WaitForExit(20)) << run.session().Capture();
  EXPECT_EQ(run.ExitStatus(), 1);
  EXPECT_NE(run.session().Capture().find("COMPLETED"), std::string::npos)
      << run.session().Capture();
  EXPECT_EQ(ListDir(dst_.path()), "DATA.DBF DATA.SAV");
  EXPECT_EQ(ReadFile(dst_.Path("DATA.DBF")), "old data");
}

}  // namespace
}  // namespace merlox
