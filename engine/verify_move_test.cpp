#include "engine/verify_move.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dialogs/end_run.h"
#include "dos/copy_file.h"
#include "engine/copy_run.h"
#include "engine/progress_panel.h"
#include "host/ascii.h"
#include "testing/dialogs_fixture.h"
#include "testing/log_rules.h"
#include "testing/temp_dir.h"

namespace merlox {
namespace {

using testing::DosPath;
using testing::Exists;
using testing::FsCall;
using testing::ListDir;
using testing::ReadFile;
using testing::WriteFile;

// ---- CompareFiles ----

class CompareFilesTest : public ::testing::Test {
 protected:
  bool Compare(const std::string& first, const std::string& second) {
    return CompareFiles(world_.dos, DosPath(dir_.Path(first)), DosPath(dir_.Path(second)),
                        failedSide_);
  }
  int Error() { return world_.error.ErrorNumber(); }
  // The record of an event on a file of the directory.
  std::string Event(const std::string& what, const std::string& name, int count = -1) {
    // A negative count leaves the number out, for events that carry none: Event("drop", "cpy") is
    // "drop <dir>/cpy", while Event("read", "src", 4) is "read <dir>/src 4".
    return what + " " + dir_.Path(name) + (count < 0 ? "" : " " + std::to_string(count));
  }

  testing::TempDir dir_;
  testing::DosWorld world_;
  // Starts at -1, a value no test expects, so a comparison that does not set it is noticed.
  int failedSide_ = -1;
};

TEST_F(CompareFilesTest, ReadsInStepUpToTheFirstBlockThatDiffers) {
  const size_t kMiB = 1 << 20;
  // Two and a half MiB make the comparison take two full blocks and a half one, which shows both
  // the block limit and the short last read.
  const std::string large(2 * kMiB + kMiB / 2, 't');
  std::string lastDiffers = large;
  lastDiffers.back() = 'x';
  std::string firstDiffers = large;
  firstDiffers.front() = 'x';
  struct Case {
    const char* text;
    std::string source;
    std::string copy;
    bool same;
    std::vector<std::string> reads;
  };
  // Source and copy take turns, block by block. Reading one file through before the other would
  // give the same six events in another order and fail the test.
  const std::vector<std::string> threeBlocks = {
      Event("read", "src", kMiB), Event("read", "cpy", kMiB),
      Event("read", "src", kMiB), Event("read", "cpy", kMiB),
      Event("read", "src", kMiB / 2), Event("read", "cpy", kMiB / 2)};
  // Files of different size expect no read at all: the sizes settle it before any data is touched.
  // With equal sizes the reads stop after the pair that differs, so a changed first byte costs one
  // pair and a changed last byte costs all three.
  const Case cases[] = {
      {"two empty files", "", "", true, {}},
      {"a copy one byte shorter", "abc", "ab", false, {}},
      {"a copy one byte longer", std::string(5000, 'a'), std::string(5001, 'a'), false, {}},
      {"last byte differs", large, lastDiffers, false, threeBlocks},
      {"identical", large, large, true, threeBlocks},
      {"first byte differs", large, firstDiffers, false,
       {Event("read", "src", kMiB), Event("read", "cpy", kMiB)}},
      {"exactly one block", std::string(kMiB, 'b'), std::string(kMiB, 'b'), true,
       {Event("read", "src", kMiB), Event("read", "cpy", kMiB)}},
      {"a small file in one block of its size", std::string(10000, 's'),
       std::string(10000, 's'), true, {Event("read", "src", 10000), Event("read", "cpy", 10000)}},
  };
  for (const Case& c : cases) {
    WriteFile(dir_.Path("src"), c.source);
    WriteFile(dir_.Path("cpy"), c.copy);
    // The events pile up over the cases, so the earlier ones must go before the reads of this case
    // can be compared with its list.
    world_.fs.events.clear();
    EXPECT_EQ(Compare("src", "cpy"), c.same) << c.text;
    EXPECT_EQ(Error(), 0) << c.text;
    // A difference is a result and not a failure: the return value is false, yet both the error
    // number and the side stay 0.
    EXPECT_EQ(failedSide_, 0) << c.text;
    EXPECT_EQ(world_.fs.Only(FsCall::kRead), c.reads) << c.text;
    EXPECT_TRUE(world_.fs.open.empty()) << c.text;
  }
}

// The files whose digests the tests take: none, one short block, blocks and a part.
struct DigestCase {
  const char* text;
  std::string content;
};
const std::vector<DigestCase>& DigestCases() {
  static const std::vector<DigestCase> cases = {
      {"an empty file", ""},
      {"a small file", "checksums\n"},
      {"blocks and a part", testing::SeededBytes((2u << 20) + 12345, 7)},
  };
  return cases;
}

// With a digest asked for, a copy that passed has the SHA-256 of its bytes as they were
// read back, as coreutils' sha256sum gives it for the copy; one that differs leaves it.
TEST_F(CompareFilesTest, TheDigestIsOfTheCopyAsItWasReadBack) {
  for (const DigestCase& c : DigestCases()) {
    WriteFile(dir_.Path("src"), c.content);
    WriteFile(dir_.Path("cpy"), c.content);
    host::Sha256Digest digest{};
    EXPECT_TRUE(CompareFiles(world_.dos, DosPath(dir_.Path("src")), DosPath(dir_.Path("cpy")),
                             failedSide_, {}, &digest))
        << c.text;
    EXPECT_EQ(host::HexDigits(digest) + "\n",
              testing::ShellOutput("sha256sum < '" + dir_.Path("cpy") + "' | cut -c1-64"))
        << c.text;
  }
  WriteFile(dir_.Path("cpy"), "checksumS\n");
  WriteFile(dir_.Path("src"), "checksums\n");
  host::Sha256Digest untouched{};
  untouched.fill(0xAB);
  host::Sha256Digest digest = untouched;
  EXPECT_FALSE(CompareFiles(world_.dos, DosPath(dir_.Path("src")), DosPath(dir_.Path("cpy")),
                            failedSide_, {}, &digest));
  EXPECT_EQ(digest, untouched);
}

// A file read back alone (one renamed into place, never copied) has the digest that
// sha256sum gives it, also right after a comparison that stopped in the middle of a copy
// of several blocks: what that one hashed is forgotten.
TEST_F(CompareFilesTest, AFileReadBackAloneHasTheDigestOfItsBytes) {
  const std::string blocks = testing::SeededBytes((3u << 20) + 1, 8);
  std::string differs = blocks;
  differs[(2u << 20) + 5] ^= 1;
  for (const DigestCase& c : DigestCases()) {
    WriteFile(dir_.Path("src"), blocks);
    WriteFile(dir_.Path("cpy"), differs);
    host::Sha256Digest ignored{};
    ASSERT_FALSE(CompareFiles(world_.dos, DosPath(dir_.Path("src")), DosPath(dir_.Path("cpy")),
                              failedSide_, {}, &ignored))
        << c.text;
    WriteFile(dir_.Path("file"), c.content);
    host::Sha256Digest digest{};
    EXPECT_TRUE(DigestFromDevice(world_.dos, DosPath(dir_.Path("file")), {}, &digest)) << c.text;
    EXPECT_EQ(host::HexDigits(digest) + "\n",
              testing::ShellOutput("sha256sum < '" + dir_.Path("file") + "' | cut -c1-64"))
        << c.text;
    EXPECT_TRUE(world_.fs.open.empty()) << c.text;
  }
}

TEST_F(CompareFilesTest, ProgressIsToldAfterEachBlockPair) {
  // The odd 100 bytes make a short third block: the calls report 1048576, 2097152 and then 2097252
  // of 2097252, so the last call has done equal to total.
  const uint64_t size = (2u << 20) + 100;
  WriteFile(dir_.Path("src"), std::string(size, 'p'));
  WriteFile(dir_.Path("cpy"), std::string(size, 'p'));
  std::vector<std::pair<uint64_t, uint64_t>> steps;
  EXPECT_TRUE(CompareFiles(world_.dos, DosPath(dir_.Path("src")), DosPath(dir_.Path("cpy")),
                           failedSide_,
                           [&](uint64_t done, uint64_t total) { steps.emplace_back(done, total); }));
  EXPECT_EQ(steps, (std::vector<std::pair<uint64_t, uint64_t>>{
                       {1u << 20, size}, {2u << 20, size}, {size, size}}));
}

TEST_F(CompareFilesTest, CopyIsReadBackFromTheDevice) {
  WriteFile(dir_.Path("src"), "data");
  WriteFile(dir_.Path("cpy"), "data");
  // The filter below also lets data syncs through although none is expected, so a comparison that
  // synced the copy instead of writing it out would show up as an extra event.
  EXPECT_TRUE(Compare("src", "cpy"));
  // Written out and dropped from the cache before its first read; the source is not.
  EXPECT_EQ(world_.fs.Only({FsCall::kWriteOut, FsCall::kSyncData, FsCall::kDropCache,
                            FsCall::kRead}),
            (std::vector<std::string>{Event("writeout", "cpy"), Event("drop", "cpy"),
                                      Event("read", "src", 4), Event("read", "cpy", 4)}));
}

// The pages of `path` that are in memory now.
size_t ResidentPages(const std::string& path) {
  // Mapping the file does not load its pages, so the measurement leaves the cache as it found it.
  // SIZE_MAX stands for a failed measurement and cannot be mistaken for the 0 that the test hopes
  // for; an empty file gives it too, as mmap refuses a length of zero.
  const int fd = ::open(path.c_str(), O_RDONLY);
  struct stat st;
  ::fstat(fd, &st);
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  // Rounds up, so a partly filled last page counts: with pages of 4096 bytes, 4097 bytes are 2
  // pages. The vector given to mincore needs one byte for each of them.
  const size_t pages = (static_cast<size_t>(st.st_size) + page - 1) / page;
  // The mapping outlives the descriptor, which can therefore be closed before the result is looked
  // at.
  void* map = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
  ::close(fd);
  if (map == MAP_FAILED) return SIZE_MAX;
  std::vector<unsigned char> resident(pages);
  size_t count = SIZE_MAX;
  if (::mincore(map, static_cast<size_t>(st.st_size), resident.data()) == 0) {
    count = 0;
    // The lowest bit of each byte says whether the page is resident; the other bits are reserved
    // and must be masked off.
    for (unsigned char r : resident) count += r & 1;
  }
  ::munmap(map, static_cast<size_t>(st.st_size));
  return count;
}

TEST_F(CompareFilesTest, NoPageOfTheCopyIsInMemoryWhenItsFirstReadBegins) {
  struct statfs fs;
  ASSERT_EQ(::statfs(dir_.path().c_str(), &fs), 0);
  if (fs.f_type == TMPFS_MAGIC || fs.f_type == RAMFS_MAGIC) {
    GTEST_SKIP() << "the pages of a memory file system are its device";
  }
  const std::string data(1 << 20, 'm');
  WriteFile(dir_.Path("src"), data);
  WriteFile(dir_.Path("cpy"), data);  // just written: its pages are dirty in the cache
  // Guards the premise: if nothing of the copy were cached here, finding 0 pages later would prove
  // nothing.
  ASSERT_GT(ResidentPages(dir_.Path("cpy")), 0u) << "the test could not fail";
  // SIZE_MAX also means that no read of the copy was seen yet. The hook measures just once, as the
  // first read itself brings pages back into memory and a later measurement would count those.
  size_t residentAtFirstRead = SIZE_MAX;
  world_.fs.beforeRead = [&](const std::string& name) {
    if (name == dir_.Path("cpy") && residentAtFirstRead == SIZE_MAX) {
      residentAtFirstRead = ResidentPages(name);
    }
  };
  EXPECT_TRUE(Compare("src", "cpy"));
  EXPECT_EQ(residentAtFirstRead, 0u);
}

TEST_F(CompareFilesTest, FailuresSayWhichSideAndCloseEverything) {
  struct Case {
    const char* text;
    std::function<void()> arrange;
    int error;
    int side;
  };
  // Side 1 is the source and side 2 the copy. The same EIO becomes error 25 when the copy is
  // written out and 57 when a file is read, so the number depends on the call that failed and not
  // on errno alone.
  const Case cases[] = {
      {"missing source", [&] { std::remove(dir_.Path("src").c_str()); }, 53, 1},
      {"missing copy", [&] { std::remove(dir_.Path("cpy").c_str()); }, 53, 2},
      {"copy cannot be written out", [&] { world_.fs.Fail(FsCall::kWriteOut, EIO, dir_.Path("cpy")); }, 25, 2},
      {"source read fails", [&] { world_.fs.Fail(FsCall::kRead, EIO, dir_.Path("src")); }, 57, 1},
      {"copy read fails", [&] { world_.fs.Fail(FsCall::kRead, EIO, dir_.Path("cpy")); }, 57, 2},
  };
  for (const Case& c : cases) {
    // Both files are written again for each case, because the arrangement of an earlier one may
    // have removed either of them.
    WriteFile(dir_.Path("src"), std::string(5000, 's'));
    WriteFile(dir_.Path("cpy"), std::string(5000, 's'));
    // Has to come before the arrangement, which may set up the very failure that this case is
    // about.
    world_.fs.Reset();
    c.arrange();
    EXPECT_FALSE(Compare("src", "cpy")) << c.text;
    EXPECT_EQ(Error(), c.error) << c.text << ": " << ErrorText(Error());
    EXPECT_EQ(failedSide_, c.side) << c.text;
    EXPECT_TRUE(world_.fs.open.empty()) << c.text;
  }
}

TEST_F(CompareFilesTest, ReadOnlyFilesCompareForAnUnprivilegedUser) {
  // Root passes the permission checks of the file system, so the test starts as root to prepare
  // the files and then compares them as a user whom mode 0444 really binds.
  if (!testing::IsRoot()) GTEST_SKIP() << "changing user needs root";
  ::chmod(dir_.path().c_str(), 0777);
  WriteFile(dir_.Path("src"), "data");
  WriteFile(dir_.Path("cpy"), "data");
  // As long as "data" and different in its last letter, so the contents have to be read to tell
  // the two apart.
  WriteFile(dir_.Path("other"), "date");
  for (const char* name : {"src", "cpy", "other"}) ::chmod(dir_.Path(name).c_str(), 0444);
  const std::string src = DosPath(dir_.Path("src"));
  const std::string cpy = DosPath(dir_.Path("cpy"));
  const std::string other = DosPath(dir_.Path("other"));
  // The findings come back as text and are checked outside the callback. Each comparison adds
  // "same side error;", so the equal pair gives "1 0 0;" and the differing pair "0 0 0;", which is
  // a difference without a failure.
  const std::string got = testing::RunAsNobody([&] {
    testing::DosWorld world;
    std::string out;
    for (const std::string* second : {&cpy, &other}) {
      int side = -1;
      const bool same = CompareFiles(world.dos, src, *second, side);
      out += std::to_string(same) + " " + std::to_string(side) + " " +
             std::to_string(world.error.ErrorNumber()) + ";";
    }
    return out;
  });
  EXPECT_EQ(got, "1 0 0;0 0 0;");
}

// ---- A move's source that changes after its copy began ----

class ChangedSourceTest : public testing::DialogsTest {
 protected:
  ChangedSourceTest() {
    options_.logEnabled = true;
    options_.logFileName = DosPath(dir_.Path("MX.LOG"));
    // The dialogs hold the address of this member, so a new case assigns a fresh value to it in
    // place and the pointer stays good.
    dialogs_.outcome = &outcome_;
    bool abortFlag = false;
    log_.OpenCopyLog("SRC OUT /M", 0, abortFlag);
    testing::MakeDir(dir_.Path("out"));
  }
  // Copies the source as the run does, keeping it open with its status from then.
  void Copy(CopyWatch& watch) {
    std::vector<char> buffer(12288);
    int stage = 0;
    CopyFile(world_.dos, Src(), Dst(), buffer, stage, {}, &watch);
    ASSERT_EQ(world_.error.ErrorNumber(), 0);
  }
  // A case from the start: an empty log, the source holding `content` and no copy; then
  // the copy.
  void CopyAfresh(const std::string& content, CopyWatch& watch) {
    outcome_ = {};
    // Emptying the log also drops its earlier lines, so LogLines gives just what the coming case
    // writes.
    WriteFile(dir_.Path("MX.LOG"), "");
    WriteFile(dir_.Path("src.log"), content);
    // Before the first case there is no copy to remove; the failed call is ignored on purpose.
    std::remove(dir_.Path("out/src.log").c_str());
    Copy(watch);
  }
  std::string Src() { return DosPath(dir_.Path("src.log")); }
  std::string Dst() { return DosPath(dir_.Path("out")) + "\\src.log"; }
  // The log's lines after its header, without their indent.
  std::vector<std::string> LogLines() {
    return testing::LogEventLines(ReadFile(dir_.Path("MX.LOG")));
  }

  testing::TempDir dir_;
  ProgressPanel panel_{console_, colors_};
  CopyServices services_{{world_.dos, dialogs_, options_, log_}, panel_};
  RunOutcome outcome_;
};

// A move deletes its source only while the name stands for the very file copied, with
// the size, modification and change time it had when its copy began; a verification
// compares the copy with the source as it was copied. Anything another program did to
// the source meanwhile keeps it, with "Source changed, not deleted" and the run not done.
TEST_F(ChangedSourceTest, AMoveDeletesOnlyTheSourceThatWasCopied) {
  const std::string original(100000, 'o');
  // A null apply leaves the source untouched. That is the control case, in which the move has to
  // delete it.
  struct Change {
    const char* text;
    std::function<void(const std::string& path)> apply;
    // Bytes written over the copied ones in place cannot be read as they were: the
    // comparison sees them, and the copy fails its verification.
    bool verifies;
  };
  // The appended line still verifies because the comparison covers the file as it was when copied,
  // its first 100000 bytes, and those have not changed. The move refuses the deletion all the
  // same.
  const Change changes[] = {
      {"nothing", nullptr, true},
      {"a line appended",
       [](const std::string& p) { testing::Shell("echo more >> '" + p + "'"); }, true},
      {"a new version renamed over it",
       [](const std::string& p) {
         // The new version has the same length and the same bytes, so neither size nor content
         // gives it away; it is noticed because the name now stands for another file.
         WriteFile(p + ".new", std::string(100000, 'o'));
         ASSERT_EQ(std::rename((p + ".new").c_str(), p.c_str()), 0);
       },
       true},
      {"written in place, same size",
       [](const std::string& p) {
         // conv=notrunc keeps the length at 100000 while the first byte turns from 'o' to 'X', so
         // the size alone does not show this change.
         testing::Shell("printf X | dd of='" + p + "' conv=notrunc status=none");
       },
       false},
  };
  struct Mode {
    const char* text;
    bool moveFiles, quickMove, verifyCopies;
  };
  const Mode modes[] = {{"/M", true, false, false}, {"/V /M", true, false, true},
                        {"/MQ", false, true, false}};
  for (const Mode& m : modes) {
    for (const Change& c : changes) {
      const std::string what = std::string(m.text) + ", " + c.text;
      options_.moveFiles = m.moveFiles;
      options_.quickMove = m.quickMove;
      options_.verifyCopies = m.verifyCopies;
      CopyWatch watch;
      CopyAfresh(original, watch);
      if (c.apply) c.apply(dir_.Path("src.log"));
      // Taken after the change and before the move, so the later check proves that the move left
      // the source exactly as the other program made it.
      const std::string now = ReadFile(dir_.Path("src.log"));
      bool verifyResult = true;
      // With /V the run verifies first and hands the result to FinishMove, which does not compare
      // again: the log is expected to hold one verification line. With plain /M FinishMove makes
      // the comparison itself and reports it through verifyResult.
      if (m.verifyCopies) VerifyTransfer(services_, "src.log", Src(), Dst(), verifyResult, {}, &watch);
      FinishMove(services_, Src(), Dst(), verifyResult, {}, &watch);
      // A quick move compares nothing, so verifyResult keeps its initial true even when the source
      // was written in place.
      const bool verifies = c.verifies || m.quickMove;
      EXPECT_EQ(verifyResult, verifies) << what << ": compared with the source as copied";
      EXPECT_EQ(ReadFile(dir_.Path("out/src.log")), original) << what;
      // The log follows from mode and change. An untouched source under /M gives "Verification
      // passed." and the deletion line; an appended one gives "Verification passed." and "Source
      // changed, not deleted". After a failed verification no second line follows, as the failure
      // already keeps the source. An untouched source under /MQ logs nothing.
      std::vector<std::string> expected;
      if (!m.quickMove) expected.push_back(verifies ? "Verification passed." : "Verification failed!");
      if (c.apply == nullptr) {
        EXPECT_FALSE(Exists(dir_.Path("src.log"))) << what;
        if (!m.quickMove) expected.push_back(Src() + " has been deleted!");
        EXPECT_FALSE(outcome_.notDone) << what;
      } else {
        EXPECT_EQ(ReadFile(dir_.Path("src.log")), now) << what << ": the source stays";
        if (verifies) expected.push_back("Source changed, not deleted");
        EXPECT_TRUE(outcome_.notDone) << what;
      }
      EXPECT_EQ(LogLines(), expected) << what;
      EXPECT_EQ(world_.error.ErrorNumber(), 0) << what;
    }
  }
}

// The last moment a writer can act is after the move's last look at the source and
// before it goes. A source is set aside under a hidden name before it is removed, so a
// writer that opens the source by name from then on makes a new file of the name, which
// stays; a writer that changes the file set aside gets it back under its name.
TEST_F(ChangedSourceTest, AWriterInTheLastMomentLosesNothing) {
  const std::string original(100000, 'o');
  struct Case {
    const char* text;
    FsCall call;  // the call before which the writer acts on the hidden name's rename
    bool appendAside;  // true: appends to the file set aside; false: opens the name anew
    const char* sourceAfter;  // what the source's name holds at the end ("" gone)
    bool notDone;
  };
  // The first writer acts once the source's name is free, so its append creates a new file holding
  // just "late". The second changes the hidden file before the move looks at it again; the move
  // sees that and gives the file its name back. The null text stands for the original followed by
  // "late".
  const Case cases[] = {
      {"a new file of the name after the set-aside", FsCall::kUnlink, false, "late\n", false},
      {"the file set aside appended to", FsCall::kStat, true, nullptr, true},
  };
  options_.moveFiles = true;
  for (const Case& c : cases) {
    CopyWatch watch;
    CopyAfresh(original, watch);
    const std::string source = dir_.Path("src.log");
    std::string aside;
    bool acted = false;
    // Works in two steps. The rename away from the source's name arms the hook by making aside
    // non-empty; the next call of the wanted kind on another path is then taken to concern the
    // hidden file, and its path replaces the marker. acted lets the writer strike once, so later
    // calls of the same kind pass untouched.
    world_.fs.beforeCall = [&](FsCall call, const std::string& path) {
      if (call == FsCall::kRenameNoReplace && path == source) aside = "set";
      if (acted || aside.empty() || call != c.call || path == source) return;
      acted = true;
      aside = path;
      if (c.appendAside) {
        testing::Shell("echo late >> '" + path + "'");
      } else {
        testing::Shell("echo late >> '" + source + "'");
      }
    };
    bool verifyResult = true;
    FinishMove(services_, Src(), Dst(), verifyResult, {}, &watch);
    // The hook refers to locals of this iteration, so it must be gone before they are.
    world_.fs.beforeCall = nullptr;
    // Without this check a hook that did not fire would leave the case testing an ordinary move.
    ASSERT_TRUE(acted) << c.text;
    EXPECT_EQ(ReadFile(dir_.Path("out/src.log")), original) << c.text;
    const std::string expected = c.sourceAfter != nullptr ? c.sourceAfter : original + "late\n";
    EXPECT_EQ(ReadFile(source), expected) << c.text;
    EXPECT_FALSE(Exists(aside)) << c.text << ": nothing left under the hidden name";
    EXPECT_EQ(outcome_.notDone, c.notDone) << c.text;
    EXPECT_EQ(world_.error.ErrorNumber(), 0) << c.text;
  }
}

// A source set aside whose removal fails, and whose name a writer has taken meanwhile, so
// that it cannot have it back, stays under the hidden name: the line at the end of the
// run names it there, where the user finds it (and the next run gives it its name back
// once the name is free).
TEST_F(ChangedSourceTest, ASourceKeptUnderItsHiddenNameIsToldThere) {
  const std::string original(100000, 'o');
  options_.moveFiles = true;
  CopyWatch watch;
  CopyAfresh(original, watch);
  const std::string source = dir_.Path("src.log");
  std::string aside;
  world_.fs.beforeCall = [&](FsCall call, const std::string& path) {
    if (call != FsCall::kUnlink || !aside.empty()) return;
    aside = path;
    world_.fs.Fail(FsCall::kUnlink, EIO, path);
    WriteFile(source, "a writer's new file\n");
  };
  bool verifyResult = true;
  FinishMove(services_, Src(), Dst(), verifyResult, {}, &watch);
  world_.fs.beforeCall = nullptr;
  world_.fs.Fail(FsCall::kUnlink, 0, aside);
  ASSERT_FALSE(aside.empty());
  EXPECT_EQ(ReadFile(aside), original);
  EXPECT_EQ(ReadFile(source), "a writer's new file\n");
  EXPECT_EQ(terminal_.endReports(),
            std::vector<std::string>{"Source kept, not deleted - Device fault - " + DosPath(aside)});
  EXPECT_TRUE(outcome_.notDone);
  EXPECT_EQ(world_.error.ErrorNumber(), 0);
  std::remove(aside.c_str());
}

// ---- The verification and the move in the copy run ----

const std::string kChecking = "{ Checking }";
// Each state word is twelve characters wide, braces and padding included, because the fixture cuts
// exactly twelve columns from the screen. A word of another width would match nothing.
const std::string kCopying = "{ Copying  }";
const std::string kMoving = "{  Moving  }";
const std::string kVerifying = "{ Verifying}";
const std::string kFailed = "{  Failed! }";

class VerifyMoveRunTest : public testing::DialogsTest {
 protected:
  VerifyMoveRunTest() : context_{world_.dos, dialogs_, options_, log_} {
    // The destination is reached through a mount of its own, as another disk is: a move
    // copies, verifies and deletes (within one mount it renames).
    world_.fs.ReportMount(dst_.path(), testing::kAnotherMount);
    // The state word at every flush, so that states overwritten later still count.
    terminal_.OnFlush([this](host::MemoryTerminal& terminal) {
      const std::string word = host::RowText(terminal, 8).substr(56, 12);
      if (word[0] == '{' && (states_.empty() || states_.back() != word)) states_.push_back(word);
    });
    boxes_.atBox = [this](int) { stateAtBox_.push_back(host::RowText(terminal_, 8).substr(56, 12)); };
  }

  int64_t Run() {
    return RunCopy(context_, DosPath(src_.path()) + "\\*.*", DosPath(dst_.path()))
        .filesCopied;
  }
  std::string SourcePath(const std::string& name) { return DosPath(src_.Path(name)); }
  std::string DestinationPath(const std::string& name) { return DosPath(dst_.Path(name)); }
  // Changes the last byte of the copy while it is being compared, as a medium that did
  // not keep what was written would.
  void SpoilCopyDuringCompare(const std::string& name) {
    const std::string path = dst_.Path(name);
    world_.fs.beforeRead = [this, path](const std::string& reading) {
      if (reading != path || states_.empty() || states_.back() != kVerifying) {
        return;
      }
      std::FILE* f = std::fopen(path.c_str(), "r+b");
      std::fseek(f, -1, SEEK_END);
      std::fputc('#', f);
      std::fclose(f);
    };
  }
  int Error() { return world_.error.ErrorNumber(); }
  // Each case of a table starts without copies, so no destination exists before it.
  void NextCase() {
    testing::Shell("rm -f '" + dst_.path() + "'/* '" + dst_.path() + "'/.[!.]*");
    states_.clear();
    world_.fs.events.clear();
  }
  std::vector<std::string> ReadsOf(const std::string& hostPath) {
    std::vector<std::string> reads;
    for (const std::string& e : world_.fs.Only(FsCall::kRead)) {
      if (e.compare(5, hostPath.size() + 1, hostPath + " ") == 0) reads.push_back(e);
    }
    return reads;
  }

  testing::TempDir src_;
  testing::TempDir dst_;
  std::vector<std::string> states_;
  std::vector<std::string> stateAtBox_;
  CopyContext context_;
};

TEST_F(VerifyMoveRunTest, VerifiedCopiesKeepTheirSources) {
  options_.verifyCopies = true;
  WriteFile(src_.Path("a.txt"), std::string(5000, 'a'));
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(states_, (std::vector<std::string>{kChecking, kCopying, kVerifying}));
  EXPECT_EQ(ListDir(src_.path()), "a.txt");
  EXPECT_EQ(ReadFile(dst_.Path("a.txt")), std::string(5000, 'a'));
  // One read of the whole file shows that the copy was compared once, as 5000 bytes fit into a
  // single block.
  EXPECT_EQ(ReadsOf(dst_.Path("a.txt")),
            (std::vector<std::string>{"read " + dst_.Path("a.txt") + " 5000"}));
  EXPECT_TRUE(boxes_.texts.empty());
  EXPECT_EQ(Error(), 0);
}

TEST_F(VerifyMoveRunTest, FailedVerificationShowsFailedAndStillCounts) {
  struct Case {
    const char* text;
    bool moveFiles;
    bool quickMove;
  };
  const Case cases[] = {{"copy", false, false}, {"move", true, false}, {"quick move", false, true}};
  // The loop variable refers into the array, so its address gives the index of the case. The end
  // reports are not cleared between the runs, which is why the first case expects one line and the
  // third expects three equal ones.
  for (const Case& c : cases) {
    NextCase();
    options_.verifyCopies = true;
    options_.moveFiles = c.moveFiles;
    options_.quickMove = c.quickMove;
    WriteFile(src_.Path("a.txt"), std::string(5000, 'a'));
    states_.clear();
    SpoilCopyDuringCompare("a.txt");
    // The failed file still counts as copied: verification decides about the source and the
    // report, not about the total.
    EXPECT_EQ(Run(), 1) << c.text;
    const std::string action = c.moveFiles || c.quickMove ? kMoving : kCopying;
    EXPECT_EQ(states_,
              (std::vector<std::string>{kChecking, action, kVerifying, kFailed}))
        << c.text;
    EXPECT_EQ(ListDir(src_.path()), "a.txt") << c.text << ": the source stays";
    EXPECT_TRUE(world_.fs.Only(FsCall::kUnlink).empty()) << c.text;
    EXPECT_TRUE(boxes_.texts.empty()) << c.text;
    EXPECT_EQ(Error(), 0) << c.text;
    // No box tells of it: a line at the end of the run does.
    EXPECT_EQ(terminal_.endReports(),
              std::vector<std::string>(static_cast<size_t>(&c - cases + 1),
                                       "Verification failed! - " + DestinationPath("a.txt")))
        << c.text;
  }
}

TEST_F(VerifyMoveRunTest, FailedVerificationWithStopOnVerifyFailEndsTheRun) {
  struct Case {
    const char* text;
    bool verifyCopies;
    bool moveFiles;
    std::string box;  // the run's box names the file, the move's box its whole copy path
  };
  const Case cases[] = {
      {"copy /V", true, false, "a.txt fails verify!"},
      {"move /V", true, true, "a.txt fails verify!"},
      {"move", false, true, DestinationPath("a.txt") + " fails verify!"},
  };
  for (const Case& c : cases) {
    NextCase();
    options_.verifyCopies = c.verifyCopies;
    options_.moveFiles = c.moveFiles;
    options_.stopOnVerifyFail = true;
    boxes_.Reset();
    stateAtBox_.clear();
    states_.clear();
    WriteFile(src_.Path("a.txt"), std::string(5000, 'a'));
    SpoilCopyDuringCompare("a.txt");
    const size_t reportsBefore = terminal_.endReports().size();
    EXPECT_THROW(Run(), EndOfRun) << c.text;
    ASSERT_EQ(boxes_.texts, std::vector<std::string>{c.box}) << c.text;
    // The box tells it: no line at the end of the run tells it again.
    EXPECT_EQ(terminal_.endReports().size(), reportsBefore) << c.text;
    EXPECT_EQ(stateAtBox_, std::vector<std::string>{kVerifying}) << c.text;
    EXPECT_TRUE(Exists(src_.Path("a.txt"))) << c.text;
    EXPECT_NE(states_.back(), kFailed) << c.text;
  }
}

TEST_F(VerifyMoveRunTest, UnreadableCopyShowsTheErrorBox) {
  struct Case {
    const char* text;
    bool moveFiles;
    bool escape;
  };
  const Case cases[] = {{"verify, Enter", false, false},
                        {"move, Enter", true, false},
                        {"verify, Esc", false, true}};
  for (const Case& c : cases) {
    NextCase();
    // Exactly one of the two options is on, so each case has a single cause for the comparison.
    options_.verifyCopies = !c.moveFiles;
    options_.moveFiles = c.moveFiles;
    boxes_.Reset();
    boxes_.escape = c.escape;
    stateAtBox_.clear();
    states_.clear();
    WriteFile(src_.Path("a.txt"), std::string(100, 'a'));
    // The read failure set up by the previous case must not reach this one, where it would strike
    // before the comparison begins.
    world_.fs.Reset();
    // Once the comparison has begun, every read of the copy fails.
    const std::string copy = dst_.Path("a.txt");
    world_.fs.beforeRead = [this, copy](const std::string& reading) {
      if (reading == copy && states_.back() == kVerifying) {
        world_.fs.Fail(FsCall::kRead, EIO, copy);
      }
    };
    // Esc at the box ends the run by an exception. Enter lets it go on: the file counts as copied,
    // the state turns to Failed and the error number is back at 0.
    if (c.escape) {
      EXPECT_THROW(Run(), EndOfRun) << c.text;
    } else {
      EXPECT_EQ(Run(), 1) << c.text;
      EXPECT_EQ(states_.back(), kFailed) << c.text;
      EXPECT_EQ(Error(), 0) << c.text;
    }
    EXPECT_EQ(boxes_.texts,
              std::vector<std::string>{"Device I/O error error reading " + DestinationPath("a.txt")})
        << c.text;
    EXPECT_TRUE(Exists(src_.Path("a.txt"))) << c.text;
    EXPECT_TRUE(terminal_.endReports().empty()) << c.text << ": its box told it";
  }
}

// Ended at its "error reading" box, the run's log still ends with its total.
TEST_F(VerifyMoveRunTest, AnErrorReadingBoxThatEndsTheRunLeavesTheTotalInTheLog) {
  options_.verifyCopies = true;
  options_.logEnabled = true;
  // The log gets a directory of its own; inside the source directory it would match *.* and be
  // copied too.
  testing::TempDir logDir;
  options_.logFileName = DosPath(logDir.Path("VERIFY.LOG"));
  bool abortFlag = false;
  log_.OpenCopyLog("X", 0, abortFlag);
  boxes_.escape = true;
  WriteFile(src_.Path("a.txt"), std::string(100, 'a'));
  const std::string copy = dst_.Path("a.txt");
  world_.fs.beforeRead = [this, copy](const std::string& reading) {
    if (reading == copy && states_.back() == kVerifying) world_.fs.Fail(FsCall::kRead, EIO, copy);
  };
  // An entry that is not a file is counted in that total too.
  ASSERT_EQ(::mkfifo(src_.Path("pipe.txt").c_str(), 0600), 0);
  EXPECT_THROW(Run(), EndOfRun);
  const std::string log = ReadFile(logDir.Path("VERIFY.LOG"));
  // The total is 0 although the copy had been written: the box ended the run before that file was
  // counted. The pipe accounts for the one entry that is not a file.
  const std::string end =
      "\r\nA total of 0 files were copied\r\n1 entries that are not files were not copied\r\n\r\n";
  // Checked first, because a shorter log would make the subtraction below wrap around to a huge
  // position.
  ASSERT_GE(log.size(), end.size()) << log;
  EXPECT_EQ(log.substr(log.size() - end.size()), end) << log;
}

// The position of the first event equal to `event`, or -1.
// Where the source's name goes in `events` (its rename to a hidden name, which must be
// followed by the removal of that hidden name); -1 when it does not go that way.
int SourceGoneAt(const std::vector<std::string>& events, const std::string& source) {
  // The event reads "rename-noreplace source hidden", so whatever follows this prefix is the
  // hidden name. For sync, syncdir, rename and unlink, in that order, the result is 2.
  const std::string setAside = "rename-noreplace " + source + " ";
  // Stops one short of the end, as a match needs a following event to look at; an empty list gives
  // -1.
  for (size_t i = 0; i + 1 < events.size(); ++i) {
    if (events[i].rfind(setAside, 0) != 0) continue;
    const std::string hidden = events[i].substr(setAside.size());
    // The first rename of the source decides. Any other event right after it gives -1, without a
    // search further on.
    return events[i + 1] == "unlink " + hidden ? static_cast<int>(i) : -1;
  }
  return -1;
}

TEST_F(VerifyMoveRunTest, MoveVerifiesFlushesAndThenDeletesTheSource) {
  struct Case {
    const char* text;
    bool verifyCopies;
  };
  for (const Case& c : {Case{"move", false}, Case{"move /V", true}}) {
    NextCase();
    options_.moveFiles = true;
    options_.verifyCopies = c.verifyCopies;
    world_.fs.events.clear();
    states_.clear();
    WriteFile(src_.Path("a.txt"), std::string(5000, 'a'));
    EXPECT_EQ(Run(), 1) << c.text;
    EXPECT_EQ(states_, (std::vector<std::string>{kChecking, kMoving, kVerifying}))
        << c.text;
    EXPECT_EQ(ListDir(src_.path()), "") << c.text;
    EXPECT_EQ(ReadFile(dst_.Path("a.txt")), std::string(5000, 'a')) << c.text;
    // Compared once, whoever asked for the verification.
    EXPECT_EQ(ReadsOf(dst_.Path("a.txt")),
              (std::vector<std::string>{"read " + dst_.Path("a.txt") + " 5000"}))
        << c.text;
    // The copy's data and its directory entry reach the device before the source goes.
    const std::vector<std::string> events = world_.fs.Only(
        {FsCall::kSyncData, FsCall::kSyncDirectory, FsCall::kRenameNoReplace, FsCall::kUnlink});
    const int unlink = SourceGoneAt(events, src_.Path("a.txt"));
    // Two events must come before the rename, or the indexes below would fall outside the list.
    ASSERT_GE(unlink, 2) << c.text;
    EXPECT_EQ(events[unlink - 2], "sync " + dst_.Path("a.txt")) << c.text;
    EXPECT_EQ(events[unlink - 1], "syncdir " + dst_.path()) << c.text;
    EXPECT_EQ(Error(), 0) << c.text;
  }
}

TEST_F(VerifyMoveRunTest, QuickMoveDeletesWithoutComparing) {
  options_.quickMove = true;
  WriteFile(src_.Path("a.txt"), std::string(5000, 'a'));
  WriteFile(src_.Path("b.txt"), std::string(70, 'b'));
  EXPECT_EQ(Run(), 2);
  EXPECT_EQ(ListDir(src_.path()), "");
  EXPECT_EQ(ListDir(dst_.path()), "a.txt b.txt");
  EXPECT_EQ(states_,
            (std::vector<std::string>{kChecking, kMoving, kChecking, kMoving}));
  EXPECT_TRUE(ReadsOf(dst_.Path("a.txt")).empty()) << "the copy is never read";
  EXPECT_TRUE(ReadsOf(dst_.Path("b.txt")).empty()) << "the copy is never read";
  const std::vector<std::string> events = world_.fs.Only(
      {FsCall::kSyncData, FsCall::kSyncDirectory, FsCall::kRenameNoReplace, FsCall::kUnlink});
  // The syncs are looked up relative to this index, so the check holds whichever of the two files
  // the run takes first.
  const int unlink = SourceGoneAt(events, src_.Path("a.txt"));
  ASSERT_GE(unlink, 2);
  EXPECT_EQ(events[unlink - 2], "sync " + dst_.Path("a.txt"));
  EXPECT_EQ(events[unlink - 1], "syncdir " + dst_.path());
  EXPECT_TRUE(boxes_.texts.empty());
}

TEST_F(VerifyMoveRunTest, SourceStaysWhenItsCopyCannotBeFlushedOrItCannotBeDeleted) {
  struct Case {
    const char* text;
    bool moveFiles;
    bool readOnlySource;  // refused by the deletion, whoever runs the program
    int failedShown;      // '{  Failed! }' for a move's copy that cannot be flushed
  };
  const Case cases[] = {
      {"move, flush fails", true, false, 1},
      {"quick move, flush fails", false, false, 0},
      {"quick move, read-only source", false, true, 0},
  };
  for (const Case& c : cases) {
    NextCase();
    options_.moveFiles = c.moveFiles;
    options_.quickMove = !c.moveFiles;
    states_.clear();
    world_.fs.Reset();
    WriteFile(src_.Path("a.txt"), std::string(5000, 'a'));
    // A second file that can be moved shows that the refusal concerns one file and that the run
    // carries on after it.
    WriteFile(src_.Path("other"), "o");
    if (c.readOnlySource) ::chmod(src_.Path("a.txt").c_str(), 0444);
    const std::string copy = dst_.Path("a.txt");
    // The flush before the deletion fails; the comparison's own flush, earlier, does not.
    world_.fs.beforeRead = [this, copy, c](const std::string& reading) {
      if (!c.readOnlySource && (reading == copy || !c.moveFiles)) {
        world_.fs.Fail(FsCall::kSyncData, EIO, copy);
      }
    };
    // Both files count as copied, since the copying succeeded and just the deletion was held back.
    EXPECT_EQ(Run(), 2) << c.text;
    EXPECT_EQ(ListDir(src_.path()), "a.txt") << c.text << ": only the other file moved";
    EXPECT_EQ(ReadFile(copy), std::string(5000, 'a')) << c.text;
    EXPECT_EQ(boxes_.texts, std::vector<std::string>{}) << c.text;
    // Failing to flush shows as Failed in a move, whereas a quick move keeps its source without
    // any sign on the screen.
    EXPECT_EQ(std::count(states_.begin(), states_.end(), kFailed),
              c.failedShown)
        << c.text;
    EXPECT_EQ(Error(), 0) << c.text;
    ::chmod(src_.Path("a.txt").c_str(), 0644);
    std::remove(src_.Path("a.txt").c_str());
  }
}

TEST_F(VerifyMoveRunTest, ReadOnlySourceVerifiesAndStaysInMoveMode) {
  if (!testing::IsRoot()) GTEST_SKIP() << "changing user needs root";
  options_.moveFiles = true;
  ::chmod(src_.path().c_str(), 0777);
  ::chmod(dst_.path().c_str(), 0777);
  // The directories are writable for everyone, so the host itself would permit removing this file;
  // it is the read-only mode that makes the move refuse.
  WriteFile(src_.Path("a.txt"), "data");
  ::chmod(src_.Path("a.txt").c_str(), 0444);
  const std::string got = testing::RunAsNobody([&] {
    const int64_t copied = Run();
    std::string out = std::to_string(copied) + "|" + states_.back();
    for (const std::string& t : boxes_.texts) out += "|" + t;
    return out;
  });
  // Compared and passed; its deletion is refused, with nothing shown.
  EXPECT_EQ(got, "1|" + kVerifying);
  EXPECT_TRUE(Exists(src_.Path("a.txt")));
  EXPECT_EQ(ReadFile(dst_.Path("a.txt")), "data");
}

// ---- Case twins on a destination that folds case ----

// The real file system, folding case in one directory as a FAT medium or a casefolded
// directory does: a name there finds an entry that differs from it only in case.
class CaseFoldingFileSystem : public host::PosixFileSystem {
 public:
  explicit CaseFoldingFileSystem(std::string dir) : dir_(std::move(dir)) {}
  int Stat(const std::string& path, host::FileStat* stat) override {
    return PosixFileSystem::Stat(Fold(path), stat);
  }
  int Open(const std::string& path, int flags, unsigned mode, int* fd) override {
    return PosixFileSystem::Open(Fold(path), flags, mode, fd);
  }
  int Unlink(const std::string& path) override { return PosixFileSystem::Unlink(Fold(path)); }
  int Rename(const std::string& from, const std::string& to) override {
    return PosixFileSystem::Rename(Fold(from), Fold(to));
  }
  int RenameNoReplace(const std::string& from, const std::string& to) override {
    return PosixFileSystem::RenameNoReplace(Fold(from), Fold(to));
  }
  int LinkUnnamed(int fd, int dirFd, const std::string& name) override {
    return PosixFileSystem::LinkUnnamed(fd, dirFd, FoldIn(dirFd, name));
  }
  int OpenAt(int dirFd, const std::string& name, int flags, unsigned mode, int* fd) override {
    return PosixFileSystem::OpenAt(dirFd, FoldIn(dirFd, name), flags, mode, fd);
  }
  int StatAt(int dirFd, const std::string& name, host::FileStat* stat) override {
    return PosixFileSystem::StatAt(dirFd, FoldIn(dirFd, name), stat);
  }
  int UnlinkAt(int dirFd, const std::string& name) override {
    return PosixFileSystem::UnlinkAt(dirFd, FoldIn(dirFd, name));
  }
  int RenameAt(int dirFd, const std::string& from, const std::string& to) override {
    return PosixFileSystem::RenameAt(dirFd, FoldIn(dirFd, from), FoldIn(dirFd, to));
  }
  int RenameNoReplaceAt(int dirFd, const std::string& from, const std::string& to) override {
    return PosixFileSystem::RenameNoReplaceAt(dirFd, FoldIn(dirFd, from), FoldIn(dirFd, to));
  }
  int RenameInto(const std::string& from, int toDirFd, const std::string& to,
                 bool replace) override {
    return PosixFileSystem::RenameInto(Fold(from), toDirFd, FoldIn(toDirFd, to), replace);
  }
  // With `ownMount` the folding directory is reached through a mount of its own, as
  // another disk is: a move into it copies (within one mount it renames).
  int MountOf(const std::string& path, uint64_t* mount) override {
    if (ownMount && path == dir_) {
      *mount = testing::kAnotherMount;
      return 0;
    }
    return PosixFileSystem::MountOf(path, mount);
  }
  bool ownMount = false;

 private:
  std::string Fold(const std::string& path) const {
    const size_t slash = path.rfind('/');
    if (path.compare(0, slash, dir_) != 0 || slash != dir_.size()) return path;
    return dir_ + "/" + FoldName(path.substr(slash + 1));
  }
  std::string FoldName(const std::string& name) const {
    for (const std::string& entry : Split(ListDir(dir_))) {
      if (host::SameIgnoringCase(entry, name)) return entry;
    }
    return name;
  }
  // `name` folded where `dirFd` is the folding directory.
  std::string FoldIn(int dirFd, const std::string& name) {
    host::FileStat held, folding;
    if (FileStatOf(dirFd, &held) != 0 || PosixFileSystem::Stat(dir_, &folding) != 0 ||
        !held.SameFileAs(folding)) {
      return name;
    }
    return FoldName(name);
  }
  static std::vector<std::string> Split(const std::string& listing) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start < listing.size()) {
      size_t end = listing.find(' ', start);
      if (end == std::string::npos) end = listing.size();
      names.push_back(listing.substr(start, end - start));
      start = end + 1;
    }
    return names;
  }
  std::string dir_;
};

class CaseFoldingMoveTest : public testing::DialogsTest {
 protected:
  int64_t Run() {
    return RunCopy(context_, DosPath(src_.path()) + "\\*.*", DosPath(dst_.path()))
        .filesCopied;
  }

  testing::TempDir src_;
  testing::TempDir dst_;
  CaseFoldingFileSystem folding_{dst_.path()};
  host::Drives drives_{&folding_, {{'C', {"/", {}}}}, "/"};
  ErrorState error_;
  Dos dos_{&folding_, &drives_, &error_};
  CopyContext context_{dos_, dialogs_, options_, log_};
};

TEST_F(CaseFoldingMoveTest, AFileTheRunWroteIsNeverReplacedOrBackedUp) {
  struct Case {
    const char* text;
    bool moveFiles, quickMove, verifyCopies, overwrite;
  };
  const Case cases[] = {
      {"/M /O", true, false, false, true},
      {"/MQ /O", false, true, false, true},
      {"/V /M /O", true, false, true, true},
      {"/M with backups", true, false, false, false},
  };
  for (const bool ownMount : {true, false}) {
  // Onto another disk the twin's copy is refused; within one mount its rename is.
  SCOPED_TRACE(ownMount ? "onto another disk" : "within one mount");
  folding_.ownMount = ownMount;
  for (const Case& c : cases) {
    testing::Shell("rm -f '" + dst_.path() + "'/*");
    WriteFile(src_.Path("report.txt"), "lower-case file");
    WriteFile(src_.Path("REPORT.TXT"), "UPPER-CASE FILE");
    options_.moveFiles = c.moveFiles;
    options_.quickMove = c.quickMove;
    options_.verifyCopies = c.verifyCopies;
    options_.overwriteExisting = c.overwrite;
    boxes_.texts.clear();
    const size_t toldBefore = terminal_.reports().size();
    EXPECT_EQ(Run(), 1) << c.text;
    // Whichever the directory lists first is copied and moved; the other stays.
    const std::string kept = ListDir(src_.path());
    ASSERT_TRUE(kept == "report.txt" || kept == "REPORT.TXT") << c.text << ": " << kept;
    const std::string moved = kept == "report.txt" ? "REPORT.TXT" : "report.txt";
    EXPECT_EQ(ListDir(dst_.path()), moved) << c.text << ": one file, no backup";
    EXPECT_EQ(ReadFile(dst_.Path(moved)),
              moved == "report.txt" ? "lower-case file" : "UPPER-CASE FILE")
        << c.text;
    EXPECT_EQ(ReadFile(src_.Path(kept)), kept == "report.txt" ? "lower-case file" : "UPPER-CASE FILE")
        << c.text;
    // Told by its line; one box sums up at the end.
    EXPECT_EQ(std::vector<std::string>(terminal_.reports().begin() + toldBefore,
                                       terminal_.reports().end()),
              std::vector<std::string>{"File already exists - " + DosPath(dst_.Path(kept))})
        << c.text;
    EXPECT_EQ(boxes_.texts,
              std::vector<std::string>{"1 files could not be copied - listed after the run"})
        << c.text;
    testing::Shell("rm -f '" + src_.path() + "'/*");
  }
  }
}

}  // namespace
}  // namespace merlox
