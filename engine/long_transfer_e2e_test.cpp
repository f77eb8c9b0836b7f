// A transfer that takes long, in a real terminal: the panel shows it while it lasts.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "testing/merlox_run.h"
#include "testing/temp_dir.h"

namespace merlox {
namespace {

// Holds a write lease on a file: another process's open of it waits until the lease is
// let go, so a copy of the file stays in its transfer for as long as the test wants.
class Lease {
 public:
  explicit Lease(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY)) {
    // The lease's break is announced by a signal that is ignored by default.
    held_ = fd_ >= 0 && ::fcntl(fd_, F_SETSIG, SIGURG) == 0 &&
            ::fcntl(fd_, F_SETLEASE, F_WRLCK) == 0;
  }
  ~Lease() {
    Release();
    if (fd_ >= 0) ::close(fd_);
  }
  bool held() const { return held_; }
  void Release() {
    if (held_) ::fcntl(fd_, F_SETLEASE, F_UNLCK);
    held_ = false;
  }

 private:
  int fd_;
  bool held_ = false;
};

TEST(LongTransferEndToEnd, ThePanelShowsCopyingWhileTheTransferLasts) {
  testing::TempDir dir;
  testing::MakeDir(dir.Path("src"));
  testing::MakeDir(dir.Path("out"));
  const std::string content(2 << 20, 'm');
  testing::WriteFile(dir.Path("src/big.bin"), content);
  Lease lease(dir.Path("src/big.bin"));
  ASSERT_TRUE(lease.held());

  testing::MerloxStart start;
  start.args = {"src\\*.*", "out"};
  start.workingDir = dir.path();
  start.after = "printf 'AFTER-MARK\\n'";
  testing::MerloxRun run(start);
  // The copy is waiting to open its source: the panel's last change must be on the screen.
  ASSERT_TRUE(run.WaitFor("{ Copying  }")) << run.session().Capture();
  EXPECT_NE(run.session().Capture().find("\xE2\x94\x82 big.bin         { Copying  }\xE2\x94\x82"),
            std::string::npos)
      << run.session().Capture();
  EXPECT_EQ(testing::ListDir(dir.Path("out")), "");
  lease.Release();
  ASSERT_TRUE(run.WaitFor("AFTER-MARK", 15)) << run.session().Capture();
  ASSERT_TRUE(run.WaitForExit(15));
  EXPECT_EQ(run.ExitStatus(), 0);
  EXPECT_EQ(testing::ReadFile(dir.Path("out/big.bin")), content);
}

}  // namespace
}  // namespace merlox
