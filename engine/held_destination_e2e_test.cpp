// The destination directory swapped for a link in the middle of a run, end to end: the
// run holds the directory it began with, so no copy goes into the link's target, whether
// it lies on the same file system or on another; the run ends with "Drive not ready" at
// the next name, and a move keeps every source whose copy is not in the directory held,
// and every source whose copy's name no longer leads to it: its group's, each told, and
// one verified right after the swap, whose copy its name no longer finds (its box then
// ends the run, without a terminal: every key is Esc).
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "host/ascii.h"
#include "testing/background_run.h"
#include "testing/dos_fixture.h"
#include "testing/temp_dir.h"

namespace merlox {
namespace {

using testing::DosPath;
using testing::ListDir;
using testing::ReadFile;

constexpr int kFiles = 400;

std::string Content(int i) { return "file " + std::to_string(i) + std::string(2000 + i, 'x'); }
std::string Name(int i) { return "f" + std::to_string(1000 + i) + ".txt"; }

int Count(const std::string& listing) {
  return listing.empty() ? 0 : static_cast<int>(std::count(listing.begin(), listing.end(), ' ')) + 1;
}

TEST(HeldDestinationEndToEnd, ADestinationSwappedForALinkTakesNoMoreCopies) {
  struct Case {
    const char* label;
    bool otherFileSystem;  // the link leads to another file system
    std::vector<std::string> options;
    const char* jobs;
  };
  const Case cases[] = {
      {"same file system", false, {}, "1"},
      {"same file system, in flight", false, {}, "8"},
      {"same file system, a move", false, {"/M"}, "8"},
      {"another file system", true, {}, "8"},
      {"another file system, a move", true, {"/M"}, "1"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<testing::ScratchMount> other;
    if (c.otherFileSystem) {
      if (!testing::IsRoot()) continue;  // mounting needs root
      other = std::make_unique<testing::ScratchMount>("16m");
      ASSERT_TRUE(other->mounted()) << c.label;
    }
    testing::TempDir work;
    const std::string src = work.Path("src");
    const std::string dst = work.Path("dst");
    const std::string moved = work.Path("moved");
    const std::string target = c.otherFileSystem ? other->path() : work.Path("target");
    int status = -1;
    std::string err;
    // The swap comes once the run has named a few copies; on a machine so loaded that
    // the run ends first, the trial is made again.
    for (int trial = 0; trial < 3 && status != 1; ++trial) {
      testing::Shell("rm -rf " + testing::ShellQuote(src) + " " + testing::ShellQuote(dst) + " " +
                     testing::ShellQuote(moved) + " && rm -rf " + testing::ShellQuote(target) +
                     "/* && mkdir -p " + testing::ShellQuote(target));
      testing::MakeDir(src);
      testing::MakeDir(dst);
      for (int i = 0; i < kFiles; ++i) testing::WriteFile(src + "/" + Name(i), Content(i));
      testing::MerloxStart start;
      start.workingDir = work.path();
      start.args = {DosPath(src) + "\\*.*", DosPath(dst)};
      start.args.insert(start.args.end(), c.options.begin(), c.options.end());
      start.env = {{"MERLOX_JOBS", c.jobs}};
      testing::BackgroundRun run(start);
      while (!run.Ended() && Count(ListDir(dst)) < 5) {
      }
      ASSERT_EQ(::rename(dst.c_str(), moved.c_str()), 0) << c.label;
      ASSERT_EQ(::symlink(target.c_str(), dst.c_str()), 0) << c.label;
      status = run.Wait();
      err = run.Err();
    }
    ASSERT_EQ(status, 1) << c.label << "\n" << err;
    const std::string dstText = host::AsciiUpperCase(DosPath(dst));
    // The names of the copies whose sources stay for that.
    std::string kept;
    int notReady = 0;
    int unreadable = 0;
    const std::string kinds[] = {"merlox: Copy changed, source kept - " + dstText + "\\",
                                 "merlox: File not found error reading " + dstText + "\\"};
    for (size_t at = 0, end; at < err.size(); at = end + 1) {
      end = err.find('\n', at);
      if (end == std::string::npos) end = err.size();
      const std::string line = err.substr(at, end - at);
      if (line == "merlox: Drive not ready - " + dstText + "\\") {
        ++notReady;
        continue;
      }
      bool known = false;
      for (const std::string& kind : kinds) {
        if (line.compare(0, kind.size(), kind) != 0) continue;
        known = true;
        unreadable += &kind == &kinds[1];
        kept += " " + line.substr(kind.size());
      }
      EXPECT_TRUE(known) << c.label << ": " << line;
    }
    // The swap ended the run: at the next name, or at the box of the copy it took away.
    EXPECT_EQ(notReady + unreadable, 1) << c.label << "\n" << err;
    EXPECT_EQ(ListDir(target), "") << c.label << ": nothing went to the link's target";
    // Every file is whole where it is: a copy in the directory held, its source where a
    // move has not deleted it.
    for (int i = 0; i < kFiles; ++i) {
      const bool copied = testing::Exists(moved + "/" + Name(i));
      if (copied) {
        EXPECT_EQ(ReadFile(moved + "/" + Name(i)), Content(i)) << c.label << " " << i;
      }
      const bool told = kept.find(" " + Name(i)) != std::string::npos;
      if (!copied || c.options.empty() || told) {
        EXPECT_EQ(ReadFile(src + "/" + Name(i)), Content(i)) << c.label << " " << i;
      }
      if (told) {
        EXPECT_TRUE(copied) << c.label << " " << i;
      }
    }
  }
}

}  // namespace
}  // namespace merlox
