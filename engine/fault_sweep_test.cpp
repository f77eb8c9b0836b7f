// A move with one failing host call: every call of the file-system seam that a move makes
// (read, write, kernel copy, create, link, rename, flush, delete, stat, directory read, ...)
// fails once in turn, with an I/O error. Each run either completes or says what went wrong,
// and whatever fails, nothing is lost: onto another mount, where the move copies and
// deletes, and within one, where it renames.
#include <cerrno>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialogs/end_run.h"
#include "engine/copy_run.h"
#include "testing/dialogs_fixture.h"
#include "testing/move_damage.h"
#include "testing/temp_dir.h"

namespace merlox {
namespace {

using testing::DosPath;
using testing::FsCall;
using testing::ListDir;
using testing::ReadFile;
using testing::WriteFile;

const std::map<std::string, std::string> kSources = {
    {"alpha.txt", std::string(20000, 'a')},
    {"beta.bin", std::string(70000, 'b')},
    {"gamma.txt", "g"},
};
// The destination's own beta.bin: it must survive, as itself or as its backup.
const char kOldBeta[] = "the destination's own beta\n";

struct Mode {
  const char* text;
  bool moveFiles, quickMove, verifyCopies;
  bool kernelDeclines;  // the bytes go through read and write
  bool overwrite;       // the copy replaces the old beta.bin (a temporary name, renamed)
  bool oneMount = false;  // source and destination on one mount: the move renames
};
const Mode kModes[] = {
    {"/M", true, false, false, false, false},
    {"/MQ", false, true, false, false, false},
    {"/V /M", true, false, true, false, false},
    {"/M, read and write", true, false, false, true, false},
    {"/V /M, read and write", true, false, true, true, false},
    {"/M /O", true, false, false, false, true},
    {"/M within one mount", true, false, false, false, false, true},
    {"/MQ within one mount", false, true, false, false, false, true},
    {"/V /M within one mount", true, false, true, false, false, true},
    {"/M /O within one mount", true, false, false, false, true, true},
};

class FaultSweepTest : public testing::DialogsTest {
 protected:
  FaultSweepTest() : context_{world_.dos, dialogs_, options_, log_} {
    // On a scratch tmpfs when the tests may mount, so the flushes to the device are cheap.
    if (testing::IsRoot()) {
      mount_ = std::make_unique<testing::ScratchMount>("8m");
      if (mount_->mounted()) root_ = mount_->path();
    }
    if (root_.empty()) root_ = dir_.path();
    dialogs_.outcome = &outcome_;
  }

  std::string Src() const { return root_ + "/src"; }
  std::string Dst() const { return root_ + "/dst"; }

  // Fresh directories, a fresh drive map (no listing kept from the last run) and no
  // fault, error, box or outcome left.
  void Prepare(const Mode& mode) {
    testing::Shell("rm -rf '" + Src() + "' '" + Dst() + "'");
    testing::MakeDir(Src());
    testing::MakeDir(Dst());
    for (const auto& [name, content] : kSources) WriteFile(Src() + "/" + name, content);
    WriteFile(Dst() + "/beta.bin", kOldBeta);
    world_.MapDrives({{'C', {"/", {}}}});
    world_.error.SetErrorNumber(0);
    world_.fs.Reset();
    // Elsewhere the destination is reached through a mount of its own, as another disk is.
    world_.fs.ReportMount(Dst(), mode.oneMount ? 0 : testing::kAnotherMount);
    if (mode.kernelDeclines) world_.fs.Fail(FsCall::kCopyRange, EXDEV);
    boxes_.Reset();
    outcome_ = RunOutcome{};
    options_.moveFiles = mode.moveFiles;
    options_.quickMove = mode.quickMove;
    options_.verifyCopies = mode.verifyCopies;
    options_.overwriteExisting = mode.overwrite;
  }

  // Runs the move; true when it ended early.
  bool Run() {
    try {
      RunCopy(context_, DosPath(Src()) + "\\*.*", DosPath(Dst()));
    } catch (const EndOfRun&) {
      return true;
    }
    return false;
  }

  // True when every file was moved and the old beta.bin kept as its backup (beta.SAV,
  // or beta.SV1 when the first name could not be examined and so counts as taken), or
  // replaced when the move overwrites.
  bool Complete() {
    if (!ListDir(Src()).empty()) return false;
    for (const auto& [name, content] : kSources) {
      if (ReadFile(Dst() + "/" + name) != content) return false;
    }
    if (options_.overwriteExisting) return ListDir(Dst()) == "alpha.txt beta.bin gamma.txt";
    for (const char* backup : {"beta.SAV", "beta.SV1"}) {
      if (ListDir(Dst()) == std::string("alpha.txt ") + backup + " beta.bin gamma.txt" &&
          ReadFile(Dst() + "/" + backup) == kOldBeta) {
        return true;
      }
    }
    return false;
  }

  // What is lost or damaged; "" when nothing. A hidden temporary file may stay only when
  // the failing call was the deletion that removes one.
  std::string Damage(bool unlinkFailed) {
    testing::MoveCheck move{Src(), Dst(), kSources, "beta.bin", kOldBeta};
    move.overwrite = options_.overwriteExisting;
    move.hiddenAllowed = unlinkFailed;
    return testing::MoveDamage(move);
  }

  testing::TempDir dir_;
  std::unique_ptr<testing::ScratchMount> mount_;
  std::string root_;
  RunOutcome outcome_;
  CopyContext context_;
};

TEST_F(FaultSweepTest, EveryCallOfAMoveFailingOnceLosesNothing) {
  int runs = 0;
  int statusOnly = 0;
  for (const Mode& mode : kModes) {
    // The run without a fault: it completes, and its calls are the ones to fail.
    Prepare(mode);
    const long before = world_.fs.calls();
    ASSERT_FALSE(Run()) << mode.text;
    ASSERT_TRUE(Complete()) << mode.text << ": " << ListDir(Src()) << " / " << ListDir(Dst());
    ASSERT_FALSE(outcome_.notDone) << mode.text;
    const long calls = world_.fs.calls() - before;
    std::set<std::string> kinds;  // the kinds of call that failed

    for (long n = 1; n <= calls; ++n) {
      Prepare(mode);
      world_.fs.FailCall(n, EIO);
      const bool ended = Run();
      ++runs;
      if (world_.fs.injected().empty()) continue;  // the run took another way before it
      const std::string failed = world_.fs.injected().front();
      kinds.insert(failed.substr(0, failed.find(' ')));
      const std::string what = std::string(mode.text) + ", failing " + failed;
      const bool unlinkFailed = failed.compare(0, 7, "unlink ") == 0;
      EXPECT_EQ(Damage(unlinkFailed), "") << what;
      // A run that did not do everything says so: it leaves the error for the program
      // run to show in a box (which then marks the run as not done), or it has shown
      // its own box, or at the least its exit status says it (a source that stays
      // because its deletion failed is said so only by the exit status).
      if ((!Complete() || ended) && !world_.error.ErrorFlag()) {
        EXPECT_TRUE(outcome_.notDone)
            << what << ": reported as done; " << ListDir(Src()) << " / " << ListDir(Dst());
        if (boxes_.texts.empty()) ++statusOnly;
      }
    }
    std::cout << mode.text << ": " << calls << " calls, each failed once:";
    for (const std::string& kind : kinds) std::cout << " " << kind;
    std::cout << "\n";
  }
  std::cout << runs << " runs with one failing call, " << statusOnly
            << " of them told by the exit status alone\n";
}

}  // namespace
}  // namespace merlox
