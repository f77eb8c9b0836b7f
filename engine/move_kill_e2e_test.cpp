// A move killed with SIGKILL at random moments: the real program run as a child over real
// files, killed, and the two directories examined. Whatever the moment, no file is lost,
// no final name holds a partial copy and an existing destination is still somewhere.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "testing/appender.h"
#include "testing/dos_fixture.h"
#include "testing/merlox_run.h"
#include "testing/move_damage.h"
#include "testing/temp_dir.h"

namespace merlox {
namespace {

using testing::DosPath;
using testing::ListDir;
using testing::WriteFile;

// The sources of every trial: a few files of some MiB and a small one.
const std::map<std::string, std::string>& Sources() {
  static const std::map<std::string, std::string> sources = {
      {"alpha.bin", testing::SeededBytes(4 << 20, 1)},
      {"beta.bin", testing::SeededBytes(3 << 20, 2)},
      {"delta.bin", testing::SeededBytes(2 << 20, 3)},
      {"gamma.txt", "a small file\n"},
  };
  return sources;
}
// What the destination holds of beta.bin before the run: it must survive, as beta.bin or
// as its backup.
const char kOldBeta[] = "the destination's own beta\n";

struct Mode {
  const char* text;
  std::vector<std::string> options;
};
const Mode kModes[] = {
    {"/M", {"/M"}},
    {"/MQ", {"/MQ"}},
    {"/V /M", {"/V", "/M"}},
};

class MoveKillTest : public ::testing::Test {
 protected:
  // Fresh source and destination directories.
  void Prepare() {
    testing::Shell("rm -rf '" + dir_.Path("src") + "' '" + dst_ + "'");
    testing::MakeDir(dir_.Path("src"));
    testing::MakeDir(dst_);
    for (const auto& [name, content] : Sources()) WriteFile(dir_.Path("src/" + name), content);
    WriteFile(Dst("beta.bin"), kOldBeta);
  }

  // Starts the move without a terminal (every key is Esc), with `jobs` files in flight
  // (the test's own MERLOX_JOBS when empty); returns the child's pid.
  pid_t Start(const Mode& mode, const std::string& jobs = "") {
    std::vector<std::string> args = {testing::MerloxBinary(),
                                     DosPath(dir_.Path("src")) + "\\*.*",
                                     DosPath(dst_)};
    args.insert(args.end(), mode.options.begin(), mode.options.end());
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      if (::chdir(dir_.path().c_str()) != 0) ::_exit(126);
      if (!jobs.empty()) ::setenv("MERLOX_JOBS", jobs.c_str(), 1);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    return pid;
  }

  // Waits for the child; its exit status, or 128 + the signal that ended it.
  static int Wait(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // What is wrong with the two directories after a run stopped anywhere; "" when nothing.
  // SIGKILL may leave a hidden temporary file, never anything under a final name.
  std::string Damage() {
    testing::MoveCheck move{dir_.Path("src"), dst_, Sources(), "beta.bin", kOldBeta};
    move.hiddenAllowed = true;
    return testing::MoveDamage(move);
  }

  // The seed of the kill moments: printed, and taken from MERLOX_KILL_SEED when set, to
  // repeat a run.
  static uint32_t TrialSeed() {
    uint32_t seed = std::random_device{}();
    if (const char* given = std::getenv("MERLOX_KILL_SEED")) {
      seed = std::strtoul(given, nullptr, 10);
    }
    std::cout << "kill trial seed " << seed << "\n";
    RecordProperty("seed", std::to_string(seed));
    return seed;
  }

  // Where the destination is: beside the source, on the same file system (the move renames),
  // or on a disk of its own (a scratch file system: the move copies, then deletes).
  // False when that disk cannot be had (mounting needs root).
  bool Destination(bool anotherDisk) {
    dst_ = dir_.Path("dst");
    if (!anotherDisk) return true;
    if (!testing::IsRoot()) return false;
    if (!disk_) disk_ = std::make_unique<testing::ScratchMount>("64m");
    if (!disk_->mounted()) return false;
    dst_ = disk_->path() + "/dst";
    return true;
  }
  std::string Dst(const std::string& name) const { return dst_ + "/" + name; }

  testing::TempDir dir_;
  std::unique_ptr<testing::ScratchMount> disk_;
  std::string dst_ = dir_.Path("dst");
};

// The two places of the destination, for the trials of every test.
const struct Where {
  const char* text;
  bool anotherDisk;
} kWheres[] = {{"within one file system", false}, {"onto another disk", true}};

TEST_F(MoveKillTest, AMoveKilledAnywhereLosesNothing) {
  const uint32_t seed = TrialSeed();
  std::mt19937 random(seed);

  // One file at a time, and eight in flight with more trials: every file of the move is
  // then in flight at once.
  const std::pair<std::string, int> kJobs[] = {{"1", 3}, {"8", 8}};
  for (const Where& where : kWheres) {
  if (!Destination(where.anotherDisk)) continue;
  SCOPED_TRACE(where.text);
  for (const auto& [jobs, trials] : kJobs) {
  for (const Mode& mode : kModes) {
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

  for (const Where& where : kWheres) {
  if (!Destination(where.anotherDisk)) continue;
  SCOPED_TRACE(where.text);
  for (const Mode& mode : kModes) {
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

namespace merlox {
namespace {

// An ending signal during a move of many small files, whose sources go in groups (or whose
// renames wait for one flush of them): the log tells exactly the sources that went, and
// every file is whole in one place or the other.
TEST_F(MoveKillTest, AnEndingSignalDuringAMoveLeavesATrueLog) {
  constexpr int kFiles = 3000;
  const std::string log = dir_.Path("MOVE.LOG");
  const Mode mode{"/M /L", {"/M", "/L@" + DosPath(log)}};
  for (const Where& where : kWheres) {
  if (!Destination(where.anotherDisk)) continue;
  SCOPED_TRACE(where.text);
  // What the log says of a file that went: its deletion after its copy, or its rename.
  const std::string wentLine =
      where.anotherDisk ? " has been deleted!\r\n" : "\r\n              Moved by rename.\r\n";
  auto sourcesLeft = [&] {
    int left = 0;
    DIR* d = ::opendir(dir_.Path("src").c_str());
    while (const struct dirent* entry = d != nullptr ? ::readdir(d) : nullptr) {
      left += entry->d_name[0] == 'f';
    }
    if (d != nullptr) ::closedir(d);
    return left;
  };
  // The signal comes once some sources are gone and others wait; on a machine so loaded
  // that the move ends first, the trial is made again.
  int status = 0;
  for (int trial = 0; trial < 3 && status != 128 + SIGTERM; ++trial) {
    testing::Shell("rm -rf '" + dir_.Path("src") + "' '" + dst_ + "' '" + log + "'");
    testing::MakeDir(dir_.Path("src"));
    testing::MakeDir(dst_);
    for (int i = 0; i < kFiles; ++i) {
      WriteFile(dir_.Path("src/f" + std::to_string(i)), testing::SeededBytes(4096, static_cast<uint32_t>(i)));
    }
    const pid_t pid = Start(mode, "8");
    bool ended = false;
    while (!ended && sourcesLeft() == kFiles) {
      int raw = 0;
      ended = ::waitpid(pid, &raw, WNOHANG) == pid;
    }
    if (ended) continue;
    ::kill(pid, SIGTERM);
    status = Wait(pid);
  }
  ASSERT_EQ(status, 128 + SIGTERM) << "the move ended before the signal, three times";

  const std::string text = testing::ReadFile(log);
  int gone = 0;
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = "f" + std::to_string(i);
    const std::string source = dir_.Path("src/" + name);
    const bool there = ::access(source.c_str(), F_OK) == 0;
    const bool logged = text.find("\\" + name + wentLine) != std::string::npos;
    EXPECT_EQ(logged, !there) << name;
    if (!there) {
      ++gone;
      EXPECT_EQ(testing::ReadFile(Dst(name)),
                testing::SeededBytes(4096, static_cast<uint32_t>(i)))
          << name;
    }
  }
  EXPECT_GT(gone, 0);
  }
}

}  // namespace
}  // namespace merlox
