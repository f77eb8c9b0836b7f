#include <gtest/gtest.h>

#include "testing/temp_dir.h"
#include "testing/tmux_session.h"

namespace merlox::testing {
namespace {

TEST(TmuxSessionTest, ShowsProgramScreenAndExitStatus) {
  TmuxSession tmux("sh -c 'printf \"hello there\"; read x; exit 3'");
  ASSERT_TRUE(tmux.WaitFor("hello there"));
  EXPECT_EQ(tmux.Lines().at(0), "hello there");
  tmux.SendKeys("Enter");
  ASSERT_TRUE(tmux.WaitForExit());
  EXPECT_EQ(tmux.ExitStatus(), 3);
}

TEST(ScratchMountTest, MountsSmallFileSystem) {
  if (!IsRoot()) GTEST_SKIP() << "mounting needs root";
  ScratchMount mount("64k");
  ASSERT_TRUE(mount.mounted());
  EXPECT_NE(Shell("dd if=/dev/zero of=" + mount.path() + "/big bs=1k count=200 2>/dev/null"), 0);
}

}  // namespace
}  // namespace merlox::testing
