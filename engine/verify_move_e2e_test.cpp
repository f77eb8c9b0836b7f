// Verification and moves end to end: the merlox program in a real terminal (tmux) on real
// directories.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

class VerifyMoveEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(src_.Path("LETTER.TXT"), std::string(30000, 'l'));
    WriteFile(src_.Path("notes.md"), std::string(5000, 'n'));
    WriteFile(src_.Path("empty"), "");
  }
  // Runs merlox on the source directory with the options, to its end with `status`; the
  // screen it leaves as text.
  std::string RunToEnd(const std::vector<std::string>& options, int status = 0) {
    testing::MerloxStart start;
    start.args = {DosPath(src_.path()) + "\\*.*", DosPath(dst_.path())};
    start.args.insert(start.args.end(), options.begin(), options.end());
    start.workingDir = work_.path();
    testing::MerloxRun run(start);
    EXPECT_TRUE(run.WaitForExit(20)) << run.session().Capture();
    EXPECT_EQ(run.ExitStatus(), status);
    return run.session().Capture();
  }
  void ExpectCopies() {
    EXPECT_EQ(ListDir(dst_.path()), "LETTER.TXT empty notes.md");
    EXPECT_TRUE(ReadFile(dst_.Path("LETTER.TXT")) == std::string(30000, 'l'));
    EXPECT_EQ(ReadFile(dst_.Path("notes.md")), std::string(5000, 'n'));
    EXPECT_EQ(ReadFile(dst_.Path("empty")), "");
  }

  testing::TempDir work_;
  testing::TempDir src_;
  testing::TempDir dst_;
};

TEST_F(VerifyMoveEndToEndTest, VerifyCopiesAndKeepsTheSources) {
  const std::string screen = RunToEnd({"/V"});
  EXPECT_NE(screen.find("COMPLETED"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("fails verify"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("error reading"), std::string::npos) << screen;
  ExpectCopies();
  EXPECT_EQ(ListDir(src_.path()), "LETTER.TXT empty notes.md");
}

TEST_F(VerifyMoveEndToEndTest, MoveLeavesOnlyTheCopies) {
  const std::vector<std::string> cases[] = {{"/M"}, {"/MQ"}, {"/M", "/V"}};
  for (const std::vector<std::string>& options : cases) {
    SetUp();
    testing::Shell("rm -f '" + dst_.path() + "'/*");
    const std::string screen = RunToEnd(options);
    EXPECT_NE(screen.find("COMPLETED"), std::string::npos) << options[0] << screen;
    EXPECT_EQ(screen.find("fails verify"), std::string::npos) << options[0] << screen;
    ExpectCopies();
    EXPECT_EQ(ListDir(src_.path()), "") << options[0];
  }
}

TEST_F(VerifyMoveEndToEndTest, ReadOnlySourceStaysUnderQuickMove) {
  // The deletion refuses a read-only file whoever runs the program.
  ::chmod(src_.Path("notes.md").c_str(), 0444);
  // A source that stays under a move is a move not done: status 1.
  const std::string screen = RunToEnd({"/MQ"}, 1);
  EXPECT_NE(screen.find("COMPLETED"), std::string::npos) << screen;
  ExpectCopies();
  EXPECT_EQ(ListDir(src_.path()), "notes.md");
}

// A read-only source verifies as any other, since the comparison opens both files for
// reading only; the move still keeps it, since its deletion is refused, for every user.
void ExpectReadOnlySourceKeptByMove(const std::string& binary, const std::string& src,
                                    const std::string& dst, const std::string& work) {
  testing::MerloxStart start;
  start.args = {DosPath(src) + "\\*.*", DosPath(dst), "/M"};
  start.workingDir = work;
  start.binary = binary;
  testing::MerloxRun run(start);
  ASSERT_TRUE(run.WaitForExit(20)) << run.session().Capture();
  const std::string screen = run.session().Capture();
  EXPECT_NE(screen.find("COMPLETED"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("error reading"), std::string::npos) << screen;
  EXPECT_EQ(ListDir(dst), "LETTER.TXT empty notes.md");
  EXPECT_EQ(ReadFile(dst + "/notes.md"), std::string(5000, 'n'));
  EXPECT_EQ(ListDir(src), "notes.md");
}

TEST_F(VerifyMoveEndToEndTest, ReadOnlySourceVerifiesAndStaysUnderMove) {
  ::chmod(src_.Path("notes.md").c_str(), 0444);
  ExpectReadOnlySourceKeptByMove(testing::MerloxBinary(), src_.path(), dst_.path(), work_.path());
}

TEST_F(VerifyMoveEndToEndTest, ReadOnlySourceVerifiesAndStaysForAnUnprivilegedUser) {
  if (!testing::IsRoot()) GTEST_SKIP() << "changing user needs root";
  for (const std::string& dir : {work_.path(), src_.path(), dst_.path()}) {
    ::chmod(dir.c_str(), 0777);
  }
  // Sources the user may write, but one.
  for (const char* name : {"LETTER.TXT", "empty"}) ::chmod(src_.Path(name).c_str(), 0666);
  ::chmod(src_.Path("notes.md").c_str(), 0444);
  // merlox started as the user nobody, from a directory that user can reach.
  const testing::SharedProgram program;
  ExpectReadOnlySourceKeptByMove(program.AsNobody(), src_.path(), dst_.path(), work_.path());
}

TEST_F(VerifyMoveEndToEndTest, VerifyFromAReadOnlyMediumPasses) {
  testing::ScratchMount medium("1m");
  if (!medium.mounted()) GTEST_SKIP() << "mounting needs root";
  WriteFile(medium.path() + "/LETTER.TXT", std::string(30000, 'l'));
  WriteFile(medium.path() + "/notes.md", std::string(5000, 'n'));
  WriteFile(medium.path() + "/empty", "");
  ASSERT_TRUE(medium.MakeReadOnly());
  testing::MerloxStart start;
  start.args = {DosPath(medium.path()) + "\\*.*", DosPath(dst_.path()), "/V"};
  start.workingDir = work_.path();
  testing::MerloxRun run(start);
  ASSERT_TRUE(run.WaitForExit(20)) << run.session().Capture();
  const std::string screen = run.session().Capture();
  EXPECT_EQ(run.ExitStatus(), 0) << screen;
  EXPECT_NE(screen.find("COMPLETED"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("error reading"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Failed"), std::string::npos) << screen;
  ExpectCopies();
}

}  // namespace
}  // namespace merlox
