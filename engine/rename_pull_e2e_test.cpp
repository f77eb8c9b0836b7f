// A move within one file system pulled in the middle, as a machine that loses its power
// pulls its disk: the real program renames many files on an ext4 or xfs loop medium, is
// stopped once it has renamed a number of them drawn at random (the last pull once it has
// ended), the file system stops without writing its log, and the medium is mounted again.
// Every file is whole under its old name or its new one, and every "Moved by rename." of
// the log (which lies on another file system) is on the medium.
#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "testing/background_run.h"
#include "testing/dos_fixture.h"
#include "testing/log_rules.h"
#include "testing/loop_medium_fixture.h"
#include "testing/merlox_run.h"
#include "testing/temp_dir.h"
#include "testing/tmux_session.h"

namespace merlox {
namespace {

using testing::DosPath;
using testing::LoopMedium;
using testing::ReadFile;
using testing::ShellQuote;

class RenamePullEndToEnd : public testing::LoopMediumTest {};

TEST_P(RenamePullEndToEnd, EveryRenameTheLogClaimsIsOnTheMediumWheneverItIsPulled) {
  constexpr int kFiles = 2000;
  std::mt19937 random(std::random_device{}());
  for (int pull = 1; pull <= 3; ++pull) {
    testing::Shell("rm -rf " + ShellQuote(On("src")) + " " + ShellQuote(On("dst")) +
                   " && sync -f " + ShellQuote(medium_->path()));
    testing::MakeDirs(On("src"));
    testing::MakeDirs(On("dst"));
    for (int i = 0; i < kFiles; ++i) {
      testing::WriteFile(On("src/f" + std::to_string(i)),
                         testing::SeededBytes(512, static_cast<uint32_t>(i)));
    }
    testing::Shell("sync -f " + ShellQuote(medium_->path()));
    testing::MerloxStart start;
    start.workingDir = work_.path();
    start.args = {DosPath(On("src")) + "\\*.*", DosPath(On("dst")), "/M",
                  "/L@" + DosPath(work_.Path("RUN.LOG"))};
    std::remove(work_.Path("RUN.LOG").c_str());
    // The last pull comes once the run has ended: then the log claims every rename.
    const size_t named =
        pull == 3 ? kFiles + 1 : std::uniform_int_distribution<size_t>(1, kFiles)(random);
    bool stopped = false;
    {
      testing::BackgroundRun run(start);
      // The moment: once the run has renamed that many files, or has ended.
      while (!run.Ended() && testing::VisibleEntries(On("dst")) < named) {
      }
      stopped = run.Stop();
      ASSERT_TRUE(medium_->ShutDown());
      run.Kill();
      run.Wait();
    }
    ASSERT_TRUE(medium_->MountAgain());
    const std::string what = "pull " + std::to_string(pull) + (stopped ? "" : " (the run had ended)");
    std::set<std::string> claimed;
    std::vector<std::string> order;
    for (const auto& [source, lines] : testing::LogBlocks(ReadFile(work_.Path("RUN.LOG")), &order)) {
      if (lines == std::vector<std::string>{"Moved by rename."}) {
        claimed.insert(source.substr(source.rfind('\\') + 1));
      }
    }
    int renamed = 0;
    for (int i = 0; i < kFiles; ++i) {
      const std::string name = "f" + std::to_string(i);
      const bool atNew = testing::Exists(On("dst/" + name));
      const bool atOld = testing::Exists(On("src/" + name));
      EXPECT_NE(atNew, atOld) << what << ": " << name;
      EXPECT_EQ(ReadFile(On(std::string(atNew ? "dst/" : "src/") + name)),
                testing::SeededBytes(512, static_cast<uint32_t>(i)))
          << what << ": " << name;
      if (claimed.count(name) != 0) {
        EXPECT_TRUE(atNew) << what << ": " << name << " claimed";
      }
      renamed += atNew;
    }
    std::cout << what << " after " << named << " names: " << renamed << " renamed on the medium, "
              << claimed.size() << " in the log\n";
    if (pull == 3) {
      EXPECT_EQ(claimed.size(), static_cast<size_t>(kFiles)) << what;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Media, RenamePullEndToEnd,
                         ::testing::Values(LoopMedium::Kind::kExt4, LoopMedium::Kind::kXfs),
                         testing::MediumKindName);

}  // namespace
}  // namespace merlox
