// A tree move (/M /R) killed with SIGKILL at random moments, within one file system (each
// file renamed) and onto another disk (each file copied, then its source deleted), with the
// folders it empties removed as it ends: whatever the moment, every file is whole at its
// place in the source or in the destination, nothing partial stands under a visible name,
// and the source's top stays.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "testing/move_kill_fixture.h"
#include "testing/tmux_session.h"

namespace merlox {
namespace {

using testing::kDestinationPlaces;
using testing::ShellOutput;
using testing::ShellQuote;

// The tree of every trial by relative path: files at three depths, some of a few MiB.
const std::map<std::string, std::string>& TreeSources() {
  static const std::map<std::string, std::string> sources = [] {
    std::map<std::string, std::string> files;
    for (int i = 0; i < 30; ++i) {
      const std::string dir = i < 10 ? "" : i < 20 ? "a/" : "a/b/";
      const size_t size = i % 10 == 0 ? (2u << 20) : 3000 + 97 * static_cast<size_t>(i);
      files[dir + "f" + std::to_string(i) + ".bin"] =
          testing::SeededBytes(size, static_cast<uint32_t>(500 + i));
    }
    return files;
  }();
  return sources;
}
// A file that the move skips (hidden, without /ALL): its folder always stays.
constexpr char kSkipped[] = "c/.kept";

class TreeMoveKillTest : public testing::MoveKillTest {
 protected:
  void PrepareTree() {
    testing::Shell("rm -rf " + ShellQuote(dir_.Path("src")) + " " + ShellQuote(dst_));
    testing::MakeDirs(dir_.Path("src"));
    testing::MakeDirs(dst_);
    for (const auto& [rel, content] : TreeSources()) {
      testing::PutFile(dir_.Path("src/" + rel), content);
    }
    testing::PutFile(dir_.Path("src/") + kSkipped, "stays");
  }

  // What the stopped move lost or damaged; "" when nothing. A hidden name (a temporary a
  // kill may leave) is no damage.
  std::string TreeDamage() {
    std::string damage;
    const std::string src = dir_.Path("src");
    if (!testing::Exists(src)) damage += " the source's top gone;";
    if (testing::ReadFile(src + "/" + kSkipped) != "stays") damage += " the skipped file gone;";
    for (const auto& [rel, content] : TreeSources()) {
      const bool atSource = testing::Exists(src + "/" + rel);
      const bool atDestination = testing::Exists(Dst(rel));
      if (atSource && testing::ReadFile(src + "/" + rel) != content) {
        damage += " source " + rel + " changed;";
      }
      if (atDestination && testing::ReadFile(Dst(rel)) != content) {
        damage += " " + rel + " partial in the destination;";
      }
      if (!atSource && !atDestination) damage += " " + rel + " lost;";
    }
    // Every visible file of the destination is one of the sources.
    std::istringstream found(ShellOutput("cd " + ShellQuote(dst_) +
                                         " && find . -type f ! -path '*/.*' -printf '%P\\n'"));
    for (std::string rel; std::getline(found, rel);) {
      if (TreeSources().count(rel) == 0) damage += " " + rel + " foreign in the destination;";
    }
    return damage;
  }
};

TEST_F(TreeMoveKillTest, ATreeMoveKilledAnywhereLosesNothing) {
  const uint32_t seed = TrialSeed();
  std::mt19937 random(seed);
  const testing::MoveMode mode{"/M /R", {"/M", "/R"}};
  for (const testing::DestinationPlace& where : kDestinationPlaces) {
    if (!Destination(where.anotherDisk)) continue;
    SCOPED_TRACE(where.text);
    // A whole run first: what it leaves, and how long it takes here, which bounds the
    // moments of the trials.
    PrepareTree();
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_EQ(Wait(Start(mode, "8")), 0);
    const int64_t span = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::steady_clock::now() - begin)
                             .count();
    EXPECT_EQ(TreeDamage(), "");
    // The folders it emptied are gone; the one with the skipped file and the top stay.
    EXPECT_EQ(ShellOutput("cd " + ShellQuote(dir_.Path("src")) + " && find . | sort | tr '\\n' ' '"),
              ". ./c ./c/.kept ");
    for (const auto& [rel, content] : TreeSources()) {
      EXPECT_EQ(testing::ReadFile(Dst(rel)), content) << rel;
    }

    for (int trial = 1; trial <= 6; ++trial) {
      PrepareTree();
      const int64_t at = std::uniform_int_distribution<int64_t>(0, span)(random);
      const pid_t pid = Start(mode, "8");
      // The kill's moment is the trial itself, not a wait for something to happen.
      std::this_thread::sleep_for(std::chrono::microseconds(at));
      ::kill(pid, SIGKILL);
      const int status = Wait(pid);
      std::cout << where.text << ", trial " << trial << ": killed at " << at << " us of "
                << span << " (status " << status << ")\n";
      EXPECT_EQ(TreeDamage(), "") << "killed at " << at << " us, seed " << seed;
    }
  }
}

}  // namespace
}  // namespace merlox
