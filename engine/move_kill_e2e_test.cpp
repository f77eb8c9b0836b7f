// A move killed with SIGKILL at random moments: the real program run as a child over real
// files, killed, and the two directories examined. Whatever the moment, no file is lost,
// no final name holds a partial copy and an existing destination is still somewhere.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <utility>

#include "testing/appender.h"
#include "testing/move_kill_fixture.h"

namespace merlox {
namespace {

using testing::DestinationPlace;
using testing::kDestinationPlaces;
using testing::ListDir;
using testing::MoveKillTest;
using testing::MoveMode;
using testing::kMoveModes;
using testing::WriteFile;

TEST_F(MoveKillTest, AMoveKilledAnywhereLosesNothing) {
  const uint32_t seed = TrialSeed();
  std::mt19937 random(seed);

  // One file at a time, and eight in flight with more trials: every file of the move is
  // then in flight at once.
  const std::pair<std::string, int> kJobs[] = {{"1", 3}, {"8", 8}};
  for (const DestinationPlace& where : kDestinationPlaces) {
  if (!Destination(where.anotherDisk)) continue;
  SCOPED_TRACE(where.text);
  for (const auto& [jobs, trials] : kJobs) {
  for (const MoveMode& mode : kMoveModes) {
    // One whole run first: what the move leaves, and how long its files take here (until
    // the last source is gone), which bounds the moments of the trials.
    Prepare();
    const auto begin = std::chrono::steady_clock::now();
    const pid_t whole = Start(mode, jobs);
    auto moved = std::chrono::steady_clock::now();
    int status = -1;
    bool sourcesGone = false;
    while (status < 0) {
      int raw = 0;
      if (::waitpid(whole, &raw, WNOHANG) == whole) status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128;
      if (!sourcesGone && ListDir(dir_.Path("src")).empty()) {
        sourcesGone = true;
        moved = std::chrono::steady_clock::now();
      }
    }
    ASSERT_EQ(status, 0) << mode.text << ", " << jobs << " jobs";
    EXPECT_EQ(ListDir(dir_.Path("src")), "") << mode.text;
    EXPECT_EQ(ListDir(dst_), "alpha.bin beta.SAV beta.bin delta.bin gamma.txt")
        << mode.text;
    EXPECT_EQ(Damage(), "") << mode.text;

    // A little past the last file, so that the end of the run is met too.
    const int64_t span =
        std::chrono::duration_cast<std::chrono::microseconds>(moved - begin).count() * 5 / 4;
    for (int trial = 1; trial <= trials; ++trial) {
      Prepare();
      const int64_t at = std::uniform_int_distribution<int64_t>(0, span)(random);
      const pid_t pid = Start(mode, jobs);
      // The kill's moment is the trial itself, not a wait for something to happen.
      std::this_thread::sleep_for(std::chrono::microseconds(at));
      ::kill(pid, SIGKILL);
      status = Wait(pid);
      std::cout << mode.text << ", " << jobs << " jobs, trial " << trial << ": killed at " << at << " us of " << span
                << " (status " << status << "): source [" << ListDir(dir_.Path("src"))
                << "] destination [" << ListDir(dst_) << "]\n";
      EXPECT_EQ(Damage(), "") << mode.text << ", " << jobs << " jobs, killed at " << at
                              << " us, seed " << seed;
    }
  }
  }
  }
}

// The same trial while another program appends to one more source, a log file: every
// line it wrote is in the log's source or in its copy, whenever the move was killed.
TEST_F(MoveKillTest, AMoveKilledAnywhereWhileASourceGrowsLosesNothing) {
  const uint32_t seed = TrialSeed();
  std::mt19937 random(seed);
  const std::string log = "writer.log";

  for (const DestinationPlace& where : kDestinationPlaces) {
  if (!Destination(where.anotherDisk)) continue;
  SCOPED_TRACE(where.text);
  for (const MoveMode& mode : kMoveModes) {
    // A whole run first, for how long the move takes here.
    Prepare();
    WriteFile(dir_.Path("src/" + log), std::string(1 << 20, 'w') + "\n");
    auto begin = std::chrono::steady_clock::now();
    int lines = 0;
    {
      testing::Appender writer(dir_.Path("src/" + log));
      writer.WaitFor(1);
      begin = std::chrono::steady_clock::now();
      Wait(Start(mode));
      lines = writer.Stop();
    }
    const int64_t span = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::steady_clock::now() - begin)
                             .count() *
                         5 / 4;
    EXPECT_EQ(testing::LinesInNone(lines, {dir_.Path("src/" + log), Dst(log)}), "")
        << mode.text << " whole run";
    for (int trial = 1; trial <= 3; ++trial) {
      Prepare();
      WriteFile(dir_.Path("src/" + log), std::string(1 << 20, 'w') + "\n");
      testing::Appender writer(dir_.Path("src/" + log));
      writer.WaitFor(1);
      const int64_t at = std::uniform_int_distribution<int64_t>(0, span)(random);
      const pid_t pid = Start(mode);
      std::this_thread::sleep_for(std::chrono::microseconds(at));
      ::kill(pid, SIGKILL);
      const int status = Wait(pid);
      lines = writer.Stop();
      std::cout << mode.text << " growing trial " << trial << ": killed at " << at << " us of "
                << span << " (status " << status << ")\n";
      EXPECT_EQ(testing::LinesInNone(lines, {dir_.Path("src/" + log), Dst(log)}),
                "")
          << mode.text << " killed at " << at << " us, seed " << seed;
      // The other files are judged as in every trial.
      std::remove(dir_.Path("src/" + log).c_str());
      std::remove(Dst(log).c_str());
      EXPECT_EQ(Damage(), "") << mode.text << " killed at " << at << " us, seed " << seed;
    }
  }
  }
}

}  // namespace
}  // namespace merlox
