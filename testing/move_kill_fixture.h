#ifndef MERLOX_TESTING_MOVE_KILL_FIXTURE_H_
#define MERLOX_TESTING_MOVE_KILL_FIXTURE_H_

// The real program moving real files as a child of the test, to be stopped at any moment
// (SIGKILL, an ending signal) and the two directories examined after: the sources, the
// modes of a move, where its destination is, and the judgement of what a stop left.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "testing/dos_fixture.h"
#include "testing/merlox_run.h"
#include "testing/move_damage.h"
#include "testing/temp_dir.h"

namespace merlox::testing {

// The sources of every trial: a few files of some MiB and a small one.
inline const std::map<std::string, std::string>& TrialSources() {
  static const std::map<std::string, std::string> sources = {
      {"alpha.bin", SeededBytes(4 << 20, 1)},
      {"beta.bin", SeededBytes(3 << 20, 2)},
      {"delta.bin", SeededBytes(2 << 20, 3)},
      {"gamma.txt", "a small file\n"},
  };
  return sources;
}
// What the destination holds of beta.bin before the run: it must survive, as beta.bin or
// as its backup.
inline constexpr char kOldBeta[] = "the destination's own beta\n";

struct MoveMode {
  const char* text;
  std::vector<std::string> options;
};
inline const MoveMode kMoveModes[] = {
    {"/M", {"/M"}},
    {"/MQ", {"/MQ"}},
    {"/V /M", {"/V", "/M"}},
};

class MoveKillTest : public ::testing::Test {
 protected:
  // Fresh source and destination directories.
  void Prepare() {
    Shell("rm -rf '" + dir_.Path("src") + "' '" + dst_ + "'");
    MakeDir(dir_.Path("src"));
    MakeDir(dst_);
    for (const auto& [name, content] : TrialSources()) {
      WriteFile(dir_.Path("src/" + name), content);
    }
    WriteFile(Dst("beta.bin"), kOldBeta);
  }

  // Starts the move without a terminal (every key is Esc), with `jobs` files in flight
  // (the test's own MERLOX_JOBS when empty); returns the child's pid.
  pid_t Start(const MoveMode& mode, const std::string& jobs = "") {
    std::vector<std::string> args = {MerloxBinary(),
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
    MoveCheck move{dir_.Path("src"), dst_, TrialSources(), "beta.bin", kOldBeta};
    move.hiddenAllowed = true;
    return MoveDamage(move);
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

  // Where the destination is: beside the source, on the same file system (the move
  // renames), or on a disk of its own (a scratch file system: the move copies, then
  // deletes). False when that disk cannot be had (mounting needs root).
  bool Destination(bool anotherDisk) {
    dst_ = dir_.Path("dst");
    if (!anotherDisk) return true;
    if (!IsRoot()) return false;
    if (!disk_) disk_ = std::make_unique<ScratchMount>("64m");
    if (!disk_->mounted()) return false;
    dst_ = disk_->path() + "/dst";
    return true;
  }
  std::string Dst(const std::string& name) const { return dst_ + "/" + name; }

  TempDir dir_;
  std::unique_ptr<ScratchMount> disk_;
  std::string dst_ = dir_.Path("dst");
};

// The two places of the destination, for the trials of every test.
struct DestinationPlace {
  const char* text;
  bool anotherDisk;
};
inline const DestinationPlace kDestinationPlaces[] = {{"within one file system", false},
                                                     {"onto another disk", true}};

}  // namespace merlox::testing

#endif  // MERLOX_TESTING_MOVE_KILL_FIXTURE_H_
