// Two sources whose names differ only in case, under a move, end to end: on a destination
// that tells names apart by case both arrive under their own names. (A destination that
// folds case is tested over the file-system seam, beside the move.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/dos_fixture.h"
#include "testing/merlox_run.h"
#include "testing/temp_dir.h"
#include "testing/tmux_session.h"

namespace merlox {
namespace {

using testing::DosPath;
using testing::ListDir;
using testing::ReadFile;
using testing::ShellQuote;
using testing::WriteFile;

const char kLower[] = "lower-case file";
const char kUpper[] = "UPPER-CASE FILE";

class CaseTwinsEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(src_.Path("report.txt"), kLower);
    WriteFile(src_.Path("REPORT.TXT"), kUpper);
  }
  testing::HeadlessResult Move(const std::string& destination,
                               const std::vector<std::string>& options) {
    testing::MerloxStart start;
    start.args = {DosPath(src_.path()) + "\\*.*", DosPath(destination)};
    start.args.insert(start.args.end(), options.begin(), options.end());
    start.args.push_back("/L@" + DosPath(work_.Path("RUN.LOG")));
    start.workingDir = work_.path();
    return testing::RunHeadless(start);
  }

  testing::TempDir work_;
  testing::TempDir src_;
  testing::TempDir dst_;
};

TEST_F(CaseTwinsEndToEndTest, BothArriveWhereTheDestinationTellsCaseApart) {
  const std::vector<std::string> cases[] = {{"/M", "/O"}, {"/MQ", "/O"}, {"/V", "/M", "/O"}};
  for (const std::vector<std::string>& options : cases) {
    SetUp();
    testing::Shell("rm -f " + ShellQuote(dst_.path()) + "/*");
    const testing::HeadlessResult result = Move(dst_.path(), options);
    EXPECT_EQ(result.status, 0) << options[0] << result.err;
    EXPECT_EQ(result.err, "") << options[0];
    EXPECT_EQ(ListDir(dst_.path()), "REPORT.TXT report.txt") << options[0];
    EXPECT_EQ(ReadFile(dst_.Path("report.txt")), kLower) << options[0];
    EXPECT_EQ(ReadFile(dst_.Path("REPORT.TXT")), kUpper) << options[0];
    EXPECT_EQ(ListDir(src_.path()), "") << options[0];
  }
}

}  // namespace
}  // namespace merlox
