// A medium pulled in the middle of a run, as a machine that loses its power pulls it: the
// real program copies onto an ext4 or xfs loop medium, is stopped once it has named a
// chosen number of copies (or, for a move or a verification, deleted that many sources or
// logged that many passes), at every other pull another program flushes a file of its own
// there (as the journal's clock or any program saving there would commit the journal),
// the file system stops without writing its log, the program is killed and the medium
// mounted again.
// Whatever the moment: every file under a final name is whole, every "Verification
// passed." of the log is a whole copy on the medium, and every source a move deleted has
// its whole copy there.
//
// Each case makes MERLOX_PULLS pulls (3 by default), at moments drawn from the seed
// printed (MERLOX_PULL_SEED repeats one); the trial outside the suite runs, for one:
//   MERLOX_PULLS=200 build/bin/merlox_tests --gtest_filter='Pulls/*'
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "testing/background_run.h"
#include "testing/dos_fixture.h"
#include "testing/loop_medium.h"
#include "testing/temp_dir.h"

namespace merlox {
namespace {

using testing::DosPath;
using testing::LoopMedium;
using testing::ReadFile;

constexpr int kFiles = 40;
const char kMarker[] = "another program's file";

// The sources of every pull, by name: small files and larger ones, none empty, so that a
// copy cut short or left empty is never taken for whole.
const std::map<std::string, std::string>& Sources() {
  static const std::map<std::string, std::string> sources = [] {
    std::map<std::string, std::string> made;
    for (int i = 0; i < kFiles; ++i) {
      const size_t size = i % 10 == 9   ? (2u << 20) + 17 * i
                          : i % 3 == 0  ? 1 + 997 * i
                                        : (20u << 10) + 7919 * i;
      made["f" + std::to_string(100 + i) + ".bin"] =
          testing::SeededBytes(size, static_cast<uint32_t>(i + 1));
    }
    return made;
  }();
  return sources;
}

// The names of a directory.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const struct dirent* entry = ::readdir(d)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
  }
  return names;
}

// The names of a directory that do not begin with a dot (the program's hidden files may
// stay after a kill).
std::vector<std::string> VisibleNames(const std::string& dir) {
  std::vector<std::string> names;
  for (const std::string& name : Names(dir)) {
    if (name[0] != '.') names.push_back(name);
  }
  return names;
}

// The files whose "Verification passed." the log holds: the name of the copy of the
// file each such line follows.
std::set<std::string> PassedInLog(const std::string& log) {
  std::set<std::string> passed;
  std::string current;
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find("\r\n", start);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(start, end - start);
    start = end + 2;
    if (const size_t to = line.rfind(" to "); to != std::string::npos) {
      current = line.substr(line.rfind('\\') + 1);
    } else if (line.find("Verification passed.") != std::string::npos) {
      passed.insert(current);
    }
  }
  return passed;
}

struct PullCase {
  const char* label;
  LoopMedium::Kind kind;
  std::vector<std::string> options;
  bool driveA;  // onto drive A, one file at a time; else with files in flight
};

class PullTest : public ::testing::TestWithParam<PullCase> {
 protected:
  // The seed of the moments: printed, and taken from MERLOX_PULL_SEED when set.
  uint32_t Seed() {
    uint32_t seed = std::random_device{}();
    if (const char* given = std::getenv("MERLOX_PULL_SEED")) seed = std::strtoul(given, nullptr, 10);
    std::cout << GetParam().label << ": pull seed " << seed << "\n";
    return seed;
  }
  static int Pulls() {
    const char* given = std::getenv("MERLOX_PULLS");
    return given != nullptr ? std::atoi(given) : 3;
  }

  // Another program saves a file on the medium: the journal commits what the file system
  // has taken so far, names and sizes among it, without writing anyone else's data.
  static void CommitTheJournal(const std::string& mount) {
    const int fd = ::open((mount + "/" + kMarker).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    if (::write(fd, "x", 1) == 1) ::fsync(fd);
    ::close(fd);
  }

  // What is wrong with the medium after the pull; "" when nothing.
  static std::string Damage(const std::string& mount, const std::string& src,
                            const std::string& log) {
    std::string damage;
    std::map<std::string, bool> whole;
    for (const std::string& name : VisibleNames(mount)) {
      if (name == kMarker) continue;
      const auto source = Sources().find(name);
      const std::string copy = ReadFile(mount + "/" + name);
      whole[name] = source != Sources().end() && copy == source->second;
      if (!whole[name]) {
        damage += " " + name + " is not whole (" + std::to_string(copy.size()) + " bytes);";
      }
    }
    for (const std::string& name : PassedInLog(ReadFile(log))) {
      if (!whole[name]) damage += " " + name + " passed its verification, not on the medium;";
    }
    for (const std::string& name : Deleted(src)) {
      if (!whole[name]) damage += " " + name + " deleted, no copy;";
    }
    return damage;
  }

  // The sources gone from `src`.
  static std::vector<std::string> Deleted(const std::string& src) {
    std::set<std::string> left;
    for (const std::string& name : Names(src)) {
      // A source set aside for its deletion carries its own name after ".del.".
      const size_t kept = name.find(".del.");
      left.insert(name[0] == '.' && kept != std::string::npos ? name.substr(kept + 5) : name);
    }
    std::vector<std::string> deleted;
    for (const auto& [name, content] : Sources()) {
      if (left.count(name) == 0) deleted.push_back(name);
    }
    return deleted;
  }
};

TEST_P(PullTest, EveryNameHoldsAWholeCopyWheneverTheMediumIsPulled) {
  const PullCase& c = GetParam();
  if (!testing::IsRoot()) GTEST_SKIP() << "loop devices need root";
  if (c.kind == LoopMedium::Kind::kXfs &&
      testing::Shell("command -v mkfs.xfs >/dev/null && command -v xfs_io >/dev/null") != 0) {
    FAIL() << "xfsprogs is missing (.ci/run installs it)";
  }
  LoopMedium medium("64M", "", c.kind);
  ASSERT_TRUE(medium.mounted()) << c.label;
  std::mt19937 random(Seed());
  testing::TempDir work;
  const std::string src = work.Path("src");
  const std::string log = work.Path("RUN.LOG");
  for (int pull = 1; pull <= Pulls(); ++pull) {
    testing::Shell("rm -rf " + testing::ShellQuote(src) + " " + testing::ShellQuote(log) +
                   " && find " + testing::ShellQuote(medium.path()) +
                   " -mindepth 1 -delete && sync -f " + testing::ShellQuote(medium.path()));
    testing::MakeDir(src);
    for (const auto& [name, content] : Sources()) testing::WriteFile(src + "/" + name, content);
    testing::MerloxStart start;
    start.workingDir = work.path();
    start.args = {DosPath(src) + "\\*.*", c.driveA ? "A:" : DosPath(medium.path()),
                  "/L@" + DosPath(log)};
    start.args.insert(start.args.end(), c.options.begin(), c.options.end());
    start.env = {{"MERLOX_JOBS", c.driveA ? "1" : "8"}};
    if (c.driveA) start.env["MERLOX_DRIVE_A"] = medium.path();
    // The moment: once the run has named that many copies; or, every other pull of a move
    // or a verification, once it has deleted that many sources or logged that many
    // passes (what its group's flush let go); or once it has ended.
    const bool moving = std::find(c.options.begin(), c.options.end(), "/M") != c.options.end();
    const bool byRecord = !c.options.empty() && std::bernoulli_distribution(0.5)(random);
    const size_t count = std::uniform_int_distribution<size_t>(byRecord ? 1 : 0, kFiles)(random);
    const auto reached = [&] {
      if (!byRecord) return VisibleNames(medium.path()).size() >= count;
      return (moving ? Deleted(src).size() : PassedInLog(ReadFile(log)).size()) >= count;
    };
    testing::BackgroundRun run(start);
    while (!run.Ended() && !reached()) {
    }
    const bool stopped = run.Stop();
    const bool committed = pull % 2 == 1;
    if (committed) CommitTheJournal(medium.path());
    ASSERT_TRUE(medium.ShutDown()) << c.label;
    run.Kill();
    const int status = run.Wait();
    ASSERT_TRUE(medium.MountAgain()) << c.label;
    const std::string what = std::string(c.label) + ", pull " + std::to_string(pull) +
                             " after " + std::to_string(count) +
                             (!byRecord ? " names" : moving ? " deletions" : " passes") +
                             (committed ? ", the journal committed" : "") +
                             (stopped ? "" : " (the run had ended, status " +
                                                 std::to_string(status) + ")");
    std::cout << what << ": " << VisibleNames(medium.path()).size() << " names on the medium, "
              << PassedInLog(ReadFile(log)).size() << " passed in the log, "
              << Deleted(src).size() << " sources deleted\n";
    EXPECT_EQ(Damage(medium.path(), src, log), "") << what;
  }
}

const PullCase kPulls[] = {
    {"ext4 A", LoopMedium::Kind::kExt4, {}, true},
    {"ext4 A /V", LoopMedium::Kind::kExt4, {"/V"}, true},
    {"ext4 A /M", LoopMedium::Kind::kExt4, {"/M"}, true},
    {"ext4 ahead", LoopMedium::Kind::kExt4, {}, false},
    {"ext4 ahead /V", LoopMedium::Kind::kExt4, {"/V"}, false},
    {"ext4 ahead /M", LoopMedium::Kind::kExt4, {"/M"}, false},
    {"xfs A", LoopMedium::Kind::kXfs, {}, true},
    {"xfs A /V", LoopMedium::Kind::kXfs, {"/V"}, true},
    {"xfs A /M", LoopMedium::Kind::kXfs, {"/M"}, true},
    {"xfs ahead", LoopMedium::Kind::kXfs, {}, false},
    {"xfs ahead /V", LoopMedium::Kind::kXfs, {"/V"}, false},
    {"xfs ahead /M", LoopMedium::Kind::kXfs, {"/M"}, false},
};

INSTANTIATE_TEST_SUITE_P(Pulls, PullTest, ::testing::ValuesIn(kPulls),
                         [](const ::testing::TestParamInfo<PullCase>& pull) {
                           return testing::TestNameOf(pull.param.label);
                         });

}  // namespace
}  // namespace merlox
