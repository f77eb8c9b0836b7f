// Moves that a rename cannot take, and the record of a rename: through the whole copy run,
// what a rename cannot take (another mount, a bind mount's EXDEV, a fixed-size drive, a
// read-only source, a link at its turn) is copied as before; with checksums a renamed file
// has its entry in the list.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "testing/move_run_fixture.h"

namespace merlox {
namespace {

using testing::DosPath;
using testing::Exists;
using testing::FsCall;
using testing::InodeOf;
using testing::ReadFile;
using testing::WriteFile;

class RenameLeftToCopyTest : public testing::MoveRunTest {};

// What a rename cannot take is copied, verified and its source deleted as before; the copy
// meets what kept the rename from it in its own terms.
TEST_F(RenameLeftToCopyTest, WhatARenameCannotTakeIsCopied) {
  struct Case {
    const char* label;
    std::function<void()> change;
    const char* destination;  // as given; empty for the destination directory
    std::vector<std::string> lines;  // after the start line; "$SRC" is the source
    bool sourceStays;
    int total;
    std::string told;  // the line told of it, in the run or at its end ("" for none)
  };
  const std::vector<std::string> moved = {"Verification passed.", "$SRC has been deleted!"};
  const Case cases[] = {
      {"a destination on another mount",
       [this] { world_.fs.ReportMount(dst_.path(), testing::kAnotherMount); },
       "", moved, false, 1, ""},
      {"a rename refused across mounts",
       [this] {
         world_.fs.Fail(FsCall::kRenameInto, EXDEV, src_.Path("a.txt"));
       },
       "", moved, false, 1, ""},
      {"a fixed-size drive",
       [this] {
         world_.MapDrives({{'C', {"/", {}}}, {'D', {dst_.path(), uint64_t{1} << 20}}});
       },
       "D:\\", moved, false, 1, ""},
      {"a read-only source",
       [this] { ::chmod(src_.Path("a.txt").c_str(), 0444); }, "",
       {"Verification passed."}, true, 1, "Source kept, not deleted - Access denied - $SRC"},
      {"a source that is a link at its turn",
       [this] {
         world_.fs.beforeCall = [this](FsCall call, const std::string& path) {
           if (call != FsCall::kStatNoFollow || path != src_.Path("a.txt")) return;
           WriteFile(src_.Path("elsewhere.dat"), "another file");
           std::remove(src_.Path("a.txt").c_str());
           ::symlink("elsewhere.dat", src_.Path("a.txt").c_str());
           world_.fs.beforeCall = nullptr;
         };
       },
       "", {"File skipped, cannot be examined - File not found"}, true, 0,
       "File not found - $SRC"},
  };
  for (const Case& c : cases) {
    PrepareMove({"a.txt"});
    const uint64_t inode = InodeOf(src_.Path("a.txt"));
    c.change();
    const std::string destination = *c.destination != 0 ? c.destination : Dst("");
    const size_t toldBefore = terminal_.reports().size();
    const size_t toldAtEndBefore = terminal_.endReports().size();
    RunCopy(context_, DosPath(src_.path()) + "\\*.*", destination);
    const auto withSource = [&](std::string text) {
      const size_t at = text.find("$SRC");
      if (at != std::string::npos) text.replace(at, 4, Src("a.txt"));
      return text;
    };
    std::vector<std::string> expected = {"Moving " + Src("a.txt") + " to " + destination +
                                         "a.txt"};
    for (const std::string& line : c.lines) expected.push_back(withSource(line));
    expected.push_back("A total of " + std::to_string(c.total) + " files were copied");
    EXPECT_EQ(LogLines(), expected) << c.label;
    // A copy where there is one: never the source's own inode.
    if (c.total == 1) {
      EXPECT_EQ(ReadFile(dst_.Path("a.txt")), "content of a.txt") << c.label;
      EXPECT_NE(InodeOf(dst_.Path("a.txt")), inode) << c.label;
    } else {
      EXPECT_FALSE(Exists(dst_.Path("a.txt"))) << c.label;
    }
    EXPECT_EQ(Exists(src_.Path("a.txt")), c.sourceStays) << c.label;
    std::vector<std::string> told(terminal_.reports().begin() + static_cast<long>(toldBefore),
                                  terminal_.reports().end());
    told.insert(told.end(), terminal_.endReports().begin() + static_cast<long>(toldAtEndBefore),
                terminal_.endReports().end());
    EXPECT_EQ(told, c.told.empty() ? std::vector<std::string>{}
                                   : std::vector<std::string>{withSource(c.told)})
        << c.label;
    world_.fs.beforeCall = nullptr;
  }
}

// With checksums a renamed file has its entry in the destination's list, its bytes read
// back from the device as a copy's are; a backup takes its old entry along. The list
// checks with coreutils' sha256sum, a verifier the program did not write.
TEST_F(RenameLeftToCopyTest, WithChecksumsARenamedFileGetsItsEntry) {
  options_.checksums = true;
  options_.verifyCopies = true;
  const auto check = [this] {
    return testing::ShellOutput("cd '" + dst_.path() + "' && LC_ALL=C sha256sum --strict -c MX.SHA256");
  };
  PrepareMove({"a.txt", "b.txt"});
  WriteFile(dst_.Path("b.txt"), "the destination's own b");
  testing::Shell("cd '" + dst_.path() + "' && sha256sum b.txt > MX.SHA256");
  EXPECT_EQ(Run(), 2);
  EXPECT_EQ(LogLines(), ExpectedLog([](const std::string& name) {
              return name == "b.txt" ? std::vector<std::string>{"File already exists - .SAV file created",
                                                                 "Moved by rename."}
                                     : std::vector<std::string>{"Moved by rename."};
            }, 2));
  EXPECT_EQ(check(), "a.txt: OK\nb.SAV: OK\nb.txt: OK\n");
  EXPECT_EQ(testing::ShellOutput("cut -c67- '" + dst_.Path("MX.SHA256") + "' | sort | tr '\\n' ' '"),
            "a.txt b.SAV b.txt ");
  EXPECT_FALSE(outcome_.notDone);

  // A renamed file that cannot be read back gets no entry, and the run says so.
  PrepareMove({"a.txt"});
  world_.fs.Fail(FsCall::kRead, EIO, dst_.path() + "/a.txt");
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(ReadFile(dst_.Path("a.txt")), "content of a.txt");
  EXPECT_EQ(testing::ShellOutput("grep -c a.txt '" + dst_.Path("MX.SHA256") + "'"), "0\n");
  EXPECT_TRUE(outcome_.notDone);
  const std::string readFault = ErrorText(ErrorNumberOf(host::TranslateErrno(EIO, host::Request::kRead)));
  ASSERT_FALSE(terminal_.endReports().empty());
  EXPECT_EQ(terminal_.endReports().back(), readFault + " error reading " + Dst("a.txt"));
}

}  // namespace
}  // namespace merlox
