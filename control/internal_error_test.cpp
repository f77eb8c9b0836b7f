/*
 * Checks RunGuarded's handling of a run that throws and of one that returns. Each test passes it a
 * callable, a terminal slot and a descriptor opened on a temporary file, then reads the status,
 * that file and the half-written copy. RunThrowing builds the throwing run: it fills the slot and
 * registers the copy's path from inside the guarded call, so both exist by the time the fault is
 * raised. The other two tests cover a fault raised while the slot is still empty, and an ordinary
 * return.
 */
#include "control/internal_error.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "host/exit_hooks.h"
#include "testing/memory_terminal.h"
#include "testing/temp_dir.h"

namespace merlox {
namespace {

class InternalErrorTest : public ::testing::Test {
 protected:
  InternalErrorTest() {
    err_ = ::open(dir_.Path("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    testing::WriteFile(copy_, "half a copy");
  }
  ~InternalErrorTest() override {
    // Each run registers a path belonging to this fixture, so the registration is cleared before
    // copy_ goes away.
    host::SetCrashCleanupPath(nullptr);
    ::close(err_);
  }

  // A run that has taken the terminal and is writing a copy when `fault` is thrown.
  int RunThrowing(const std::function<void()>& fault) {
    return RunGuarded(
        [&] {
          // The slot is filled inside the guarded call and passed by reference, so RunGuarded sees
          // the terminal although it was null when the call began.
          terminal_ = std::make_unique<host::MemoryTerminal>();
          shown_ = static_cast<host::MemoryTerminal*>(terminal_.get());
          host::SetCrashCleanupPath(copy_.c_str());
          fault();
          return 0;
        },
        terminal_, err_);
  }

  testing::TempDir dir_;
  // Initialized from dir_, so it must stay declared after it.
  const std::string copy_ = dir_.Path(".merlox-copy");
  int err_;
  std::unique_ptr<host::Terminal> terminal_;
  // Borrowed from terminal_, which must still own the object when a test reads it after the run.
  host::MemoryTerminal* shown_ = nullptr;
};

TEST_F(InternalErrorTest, AnExceptionRestoresTheTerminalRemovesTheCopyAndSaysSo) {
  static const struct {
    const char* what;
    std::function<void()> fault;
    std::string line;
  } kCases[] = {
      {"a standard exception", [] { throw std::runtime_error("listing out of step"); },
       "merlox: internal error: listing out of step\n"},
      {"out of memory", [] { throw std::bad_alloc(); }, "merlox: internal error: std::bad_alloc\n"},
      {"control bytes in the text", [] { throw std::logic_error("bad\x1B[2Jname\n"); },
       "merlox: internal error: bad^[[2Jname^J\n"},
      {"anything else", [] { throw 42; }, "merlox: internal error: unknown exception\n"},
  };
  for (const auto& c : kCases) {
    ASSERT_EQ(::ftruncate(err_, 0), 0);
    // Truncating leaves the file offset alone. Without the seek, the second case would write at
    // offset 44, the length of the first line, after a gap of zero bytes.
    ASSERT_EQ(::lseek(err_, 0, SEEK_SET), 0);
    // The previous case's run removed the copy, so each case needs a new one.
    testing::WriteFile(copy_, "half a copy");
    EXPECT_EQ(RunThrowing(c.fault), kInternalErrorStatus) << c.what;
    EXPECT_FALSE(testing::Exists(copy_)) << c.what;
    ASSERT_NE(shown_, nullptr);
    EXPECT_TRUE(shown_->restored()) << c.what;
    EXPECT_TRUE(shown_->restoredKeepingGrid()) << c.what;
    EXPECT_EQ(testing::ReadFile(dir_.Path("stderr")), c.line) << c.what;
  }
}

TEST_F(InternalErrorTest, AnExceptionBeforeTheTerminalIsTakenStillSaysSo) {
  // The lambda only throws, so its int result must be written out; it would otherwise be deduced
  // as void.
  EXPECT_EQ(RunGuarded([]() -> int { throw std::runtime_error("no drives"); }, terminal_, err_),
            kInternalErrorStatus);
  EXPECT_EQ(testing::ReadFile(dir_.Path("stderr")), "merlox: internal error: no drives\n");
}

TEST_F(InternalErrorTest, ARunThatEndsAsUsualKeepsItsStatusAndItsFiles) {
  terminal_ = std::make_unique<host::MemoryTerminal>();
  auto* shown = static_cast<host::MemoryTerminal*>(terminal_.get());
  host::SetCrashCleanupPath(copy_.c_str());
  // Status 2 rather than 0 shows that the callable's own value comes back, and the registered copy
  // must survive because nothing was thrown.
  EXPECT_EQ(RunGuarded([] { return 2; }, terminal_, err_), 2);
  EXPECT_EQ(testing::ReadFile(copy_), "half a copy");
  EXPECT_FALSE(shown->restored());
  EXPECT_EQ(testing::ReadFile(dir_.Path("stderr")), "");
}

}  // namespace
}  // namespace merlox
