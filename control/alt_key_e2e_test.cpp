// Alt and a letter at the program's prompts, typed in a real terminal.
#include <gtest/gtest.h>

#include <string>

#include "testing/merlox_run.h"
#include "testing/temp_dir.h"

namespace merlox {
namespace {

// Alt+N at the MX window is neither N nor Esc: the question is asked again, and the Enter
// after it keeps the value, so the copy is made. (Taken as Esc and N, it declined the value
// and the Enter left the help screen.)
TEST(AltKeyEndToEnd, AltAndALetterAtTheMxWindowAsksAgain) {
  testing::TempDir dir;
  testing::MakeDir(dir.Path("src"));
  testing::MakeDir(dir.Path("out"));
  testing::WriteFile(dir.Path("src/one.txt"), "one");
  testing::MerloxStart start;
  start.env = {{"MX", "src\\*.* out"}};
  start.workingDir = dir.path();
  start.after = "printf 'AFTER-MARK\\n'";
  testing::MerloxRun run(start);
  ASSERT_TRUE(run.WaitFor("VARIABLES")) << run.session().Capture();
  run.Press("M-n");
  run.Press("Enter");
  ASSERT_TRUE(run.WaitFor("AFTER-MARK", 15)) << run.session().Capture();
  ASSERT_TRUE(run.WaitForExit(15));
  EXPECT_EQ(run.ExitStatus(), 0);
  EXPECT_EQ(testing::ReadFile(dir.Path("out/one.txt")), "one");
}

}  // namespace
}  // namespace merlox
