// A working directory removed after the program was started in it, end to end: the
// current directory cannot be found, which ends the run with its error; the copy never
// goes to the drive's root.
#include <gtest/gtest.h>

#include <string>

#include "testing/dos_fixture.h"
#include "testing/merlox_run.h"
#include "testing/temp_dir.h"
#include "testing/tmux_session.h"

namespace merlox {
namespace {

using testing::DosPath;
using testing::Exists;
using testing::ListDir;
using testing::ShellQuote;

TEST(WorkingDirectoryEndToEndTest, ARemovedWorkingDirectoryEndsTheRunWithItsError) {
  testing::TempDir work;
  testing::MakeDir(work.Path("src"));
  testing::MakeDir(work.Path("gone"));
  // A name no other file has, so that a copy that went to the root would be seen there.
  const std::string name = "cwd-" + work.path().substr(work.path().rfind('/') + 1) + ".txt";
  testing::WriteFile(work.Path("src/" + name), "data");
  testing::MerloxStart start;
  start.workingDir = work.Path("gone");
  start.before = "rmdir " + ShellQuote(work.Path("gone"));  // the shell stays in it
  start.args = {DosPath(work.Path("src")) + "\\*.*", "/M"};  // into the current directory
  start.after = "printf 'DONE %s\\n' $status";
  testing::MerloxRun run(start);
  ASSERT_TRUE(run.WaitFor("Path not found")) << run.session().Capture();
  EXPECT_NE(run.session().Capture().find(" Press a key "), std::string::npos);
  run.Press("Enter");
  ASSERT_TRUE(run.WaitFor("DONE 2")) << run.session().Capture();
  EXPECT_FALSE(Exists("/" + name)) << "copied to the root";
  EXPECT_EQ(ListDir(work.Path("src")), name);
  EXPECT_EQ(ListDir(work.path()), "src");
}

TEST(WorkingDirectoryEndToEndTest, ARelativeSourceInARemovedWorkingDirectoryIsNotFound) {
  testing::TempDir work;
  testing::MakeDir(work.Path("gone"));
  testing::MakeDir(work.Path("out"));
  testing::MerloxStart start;
  start.workingDir = work.Path("gone");
  start.before = "rmdir " + ShellQuote(work.Path("gone"));
  start.args = {"*.*", DosPath(work.Path("out")), "/M"};
  const testing::HeadlessResult result = testing::RunHeadless(start);
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_EQ(result.err.compare(0, 30, "merlox: Path not found - C:\\\n"), 0) << result.err;
  EXPECT_EQ(ListDir(work.Path("out")), "") << "nothing of the root was moved";
}

}  // namespace
}  // namespace merlox
