#include "host/progress_line.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "testing/temp_dir.h"

namespace merlox::host {
namespace {

// The exact bytes: each line over the last in place, blanks over what a longer one left,
// cut to one column less than the width, and blanks to clear it.
TEST(ProgressLineTest, EachLineIsWrittenOverTheLastInPlace) {
  int pipe[2];
  ASSERT_EQ(::pipe2(pipe, O_NONBLOCK), 0);
  ProgressLine line(pipe[1], 12);
  EXPECT_FALSE(line.shown());
  line.Clear();  // nothing shown: nothing written
  line.Show("Checking 1");
  EXPECT_TRUE(line.shown());
  line.Show("Ch 2");
  line.Show("Checking 3 of 9 files");
  line.Clear();
  EXPECT_FALSE(line.shown());
  line.Clear();
  EXPECT_EQ(testing::Drain(pipe[0]),
            "\rChecking 1"
            "\rCh 2      \rCh 2"
            "\rChecking 3 "
            "\r           \r");
  ::close(pipe[0]);
  ::close(pipe[1]);
}

TEST(ProgressLineTest, OnlyATerminalGetsOne) {
  testing::TempDir dir;
  const int fd = ::open(dir.Path("file").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(OpenProgressLine(fd), nullptr);
  ::close(fd);
}

}  // namespace
}  // namespace merlox::host
