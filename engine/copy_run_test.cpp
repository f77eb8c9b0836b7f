#include "engine/copy_run.h"

#include <cerrno>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "dialogs/end_run.h"
#include "engine/file_progress.h"
#include "dos/file_queries.h"
#include "testing/dialogs_fixture.h"
#include "testing/temp_dir.h"

namespace merlox {
namespace {

using testing::DosPath;
using testing::Exists;
using testing::ListDir;
using testing::ReadFile;
using testing::WriteFile;

using testing::Trim;

void EmptyDir(const std::string& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::filesystem::remove_all(entry.path());
  }
}

class CopyRunTest : public testing::DialogsTest {
 protected:
  CopyRunTest() : context_{world_.dos, dialogs_, options_, log_} {
    boxes_.escape = true;  // a box that a test does not answer gets Esc
  }

  // Drive A as a fixed-size volume over the destination directory.
  void MapDriveA(uint64_t capacity) {
    world_.MapDrives({{'C', {"/", {}}}, {'A', {dst_.path(), capacity}}});
  }

  std::string Spec(const std::string& pattern = "*.*") {
    return DosPath(src_.path()) + "\\" + pattern;
  }
  int64_t Run(const std::string& destination) {
    return RunCopy(context_, Spec(), destination).filesCopied;
  }
  // The source files in the order the directory delivers them.
  std::vector<std::string> Listing() {
    testing::DosWorld world;
    std::vector<DirectoryRecord> records(100);
    uint64_t total = 0;
    records.resize(ReadDirectory(world.dos, Spec(), total, records.data(), records.size()));
    std::vector<std::string> names;
    for (const DirectoryRecord& r : records) names.push_back(r.hostName);
    return names;
  }
  std::string Row(int row) { return host::RowText(terminal_, row); }
  // Cells (row, col) .. (row, col + n - 1).
  std::string Text(int row, int col, int n) { return Row(row).substr(col - 1, n); }
  int ErrorNumber() { return world_.error.ErrorNumber(); }

  testing::TempDir src_;
  testing::TempDir dst_;
  CopyContext context_;
};

TEST_F(CopyRunTest, CopiesEveryFileAndEndsWithCompleted) {
  WriteFile(src_.Path("letter.txt"), std::string(30000, 'l'));
  WriteFile(src_.Path("Notes Long Name.md"), "notes");
  WriteFile(src_.Path("c"), std::string(1234567, 'c'));
  const std::vector<std::string> order = Listing();

  EXPECT_EQ(Run(DosPath(dst_.path())), 3);
  EXPECT_EQ(ErrorNumber(), 0);
  EXPECT_EQ(ListDir(dst_.path()), "Notes Long Name.md c letter.txt");
  EXPECT_EQ(ReadFile(dst_.Path("letter.txt")), std::string(30000, 'l'));
  EXPECT_EQ(ReadFile(dst_.Path("c")), std::string(1234567, 'c'));
  // The paths, with the destination's final "\" added; the destination's field ends at
  // the disk panel, and a longer path keeps its drive and its end.
  EXPECT_EQ(Trim(Text(6, 21, 53)), DosPath(src_.path()) + "\\");
  const std::string destination = DosPath(dst_.path()) + "\\";
  EXPECT_EQ(Trim(Text(13, 21, 18)),
            destination.size() <= 18
                ? destination
                : "C:\\..." + destination.substr(destination.size() - 12));
  // The last file in directory order stays on the panel, with the run's figures.
  EXPECT_EQ(Trim(Text(7, 21, 18)), order.back());
  EXPECT_EQ(Text(16, 8, 23), "Total Disks:          1");
  EXPECT_EQ(Text(17, 8, 23), "Total Files:          3");
  EXPECT_EQ(Text(18, 8, 23), "Total Bytes:  1,264,572");
  EXPECT_EQ(Text(10, 42, 25), "Disk No    :            1");
  EXPECT_EQ(Text(11, 42, 25), "File No    :            3");
  EXPECT_EQ(Text(13, 42, 25), "Bytes Used :    1,264,572");
  EXPECT_EQ(Text(8, 41, 28), "       " "  COMPLETED  " "        ");
  EXPECT_EQ(terminal_.At(8, 48).attr, colors_.highlightColor + 128);
  EXPECT_EQ(terminal_.At(8, 41).attr, colors_.highlightColor);
  // Tune 9 played after the completion.
  EXPECT_FALSE(speaker_.events().empty());
}

// What standard error is to say if a signal ends the run: the last file dealt with.
TEST_F(CopyRunTest, TheStopLineNamesTheLastFileDealtWith) {
  WriteFile(src_.Path("a.txt"), "a");
  WriteFile(src_.Path("b.txt"), "b");
  const std::vector<std::string> order = Listing();
  EXPECT_EQ(Run(DosPath(dst_.path())), 2);
  EXPECT_EQ(terminal_.stopLine(),
            "Run stopped after file 2 of 2, " + DosPath(src_.path()) + "\\" + order[1]);
}

// A transfer that runs past half a second shows the progress line below the panel, moved
// on after every step; the line is gone when the file is done.
TEST_F(CopyRunTest, ALongTransferShowsTheProgressLineUntilTheFileIsDone) {
  // A fixed-size volume takes its bytes through the buffer: 256 steps of 12,288 bytes.
  MapDriveA(10 << 20);
  WriteFile(src_.Path("big.iso"), std::string(3 << 20, 'b'));
  const std::string source = src_.Path("big.iso");
  std::vector<std::string> lines;  // row 23 as each read of the source begins
  world_.fs.beforeRead = [&](const std::string& path) {
    if (path != source) return;
    clock_.Advance(100);
    lines.push_back(Text(23, 1, 80));
  };
  EXPECT_EQ(Run("A:"), 1);
  ASSERT_EQ(lines.size(), 257u);  // the last read finds the end of the file
  const std::string blank(80, ' ');
  EXPECT_EQ(lines[4], blank);  // 400 ms
  EXPECT_EQ(lines[10], std::string(5, ' ') + "\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0"
                       "\xB0\xB0\xB0   3%  122,880 of 3,145,728  120.0K/s  0:25 left" +
                       std::string(12, ' '));
  EXPECT_EQ(Text(23, 1, 80), blank);
  EXPECT_EQ(host::RowAttrs(terminal_, 23), std::vector<int>(80, 0x07));
  EXPECT_EQ(Text(8, 48, 13), "  COMPLETED  ");
}

// The comparison of a verified copy shows it the same way.
TEST_F(CopyRunTest, ALongVerificationShowsTheProgressLine) {
  options_.verifyCopies = true;
  WriteFile(src_.Path("big.iso"), std::string(3 << 20, 'v'));
  const std::string copy = dst_.Path("big.iso");
  std::vector<std::string> lines;  // row 23 as each 1 MiB block of the copy is read
  world_.fs.beforeRead = [&](const std::string& path) {
    if (path != copy) return;
    clock_.Advance(300);
    lines.push_back(Text(23, 6, 69));
  };
  EXPECT_EQ(Run(DosPath(dst_.path())), 1);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], std::string(69, ' '));
  EXPECT_EQ(lines[1], std::string(69, ' '));  // 300 ms
  EXPECT_EQ(lines[2], ProgressLineText(2 << 20, 3 << 20, 600));
  EXPECT_EQ(lines[2].substr(kProgressBarWidth),
            "  66%  2,097,152 of 3,145,728  3.3M/s  0:01 left" + std::string(6, ' '));
  EXPECT_EQ(Text(23, 1, 80), std::string(80, ' '));
}

TEST_F(CopyRunTest, TransfersThroughTheFullBuffer) {
  WriteFile(src_.Path("letter.txt"), std::string(30000, 'l'));
  world_.fs.Fail(testing::FsCall::kCopyRange, EXDEV);  // where the kernel declines to copy
  EXPECT_EQ(Run(DosPath(dst_.path())), 1);
  EXPECT_EQ(world_.fs.Sizes(testing::FsCall::kWrite), (std::vector<size_t>{12288, 12288, 5424}));
}

TEST_F(CopyRunTest, HiddenFileIsSkippedButCountedInTotals) {
  WriteFile(src_.Path("a.txt"), std::string(10, 'a'));
  WriteFile(src_.Path(".secret"), std::string(20, 's'));
  EXPECT_EQ(Run(DosPath(dst_.path())), 1);
  EXPECT_EQ(ListDir(dst_.path()), "a.txt");
  EXPECT_EQ(Text(17, 8, 23), "Total Files:          2");
  EXPECT_EQ(Text(18, 8, 23), "Total Bytes:         30");
  // The hidden file, wherever it stands, never reaches the disk figures.
  EXPECT_EQ(Text(13, 42, 25), "Bytes Used :           10");
  EXPECT_EQ(ErrorNumber(), 0);
}

TEST_F(CopyRunTest, AllOptionCopiesHiddenFiles) {
  options_.includeAllFiles = true;
  WriteFile(src_.Path("a.txt"), "a");
  WriteFile(src_.Path(".secret"), "s");
  EXPECT_EQ(Run(DosPath(dst_.path())), 2);
  EXPECT_EQ(ListDir(dst_.path()), ".secret a.txt");
}

TEST_F(CopyRunTest, NoListingDrawsNothing) {
  struct Case {
    std::string spec;
    int error;
  };
  const Case cases[] = {
      {Spec("*.XYZ"), 53},                                   // nothing matches
      {DosPath(src_.path()) + "\\missing\\*.*", 76},         // path not found
  };
  WriteFile(src_.Path("a.txt"), "a");
  for (const Case& c : cases) {
    EXPECT_EQ(RunCopy(context_, c.spec, DosPath(dst_.path())).filesCopied, 0) << c.spec;
    EXPECT_EQ(ErrorNumber(), c.error) << c.spec;
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(Row(row), std::string(80, ' ')) << c.spec;
  }
  EXPECT_EQ(ListDir(dst_.path()), "");
}

TEST_F(CopyRunTest, FailedTransferEndsTheLoopAfterCompletion) {
  for (const char* name : {"one", "two", "three", "four", "five"}) {
    WriteFile(src_.Path(name), std::string(100, name[0]));
  }
  const std::vector<std::string> order = Listing();
  // A directory under the third file's name refuses its copy.
  testing::MakeDir(dst_.Path(order[2]));
  EXPECT_EQ(Run(DosPath(dst_.path())), 2);
  EXPECT_EQ(ErrorNumber(), 75);  // Access denied
  EXPECT_TRUE(Exists(dst_.Path(order[0])));
  EXPECT_TRUE(Exists(dst_.Path(order[1])));
  EXPECT_FALSE(Exists(dst_.Path(order[3])));
  EXPECT_FALSE(Exists(dst_.Path(order[4])));
  EXPECT_EQ(Text(11, 42, 25), "File No    :            3");
  EXPECT_EQ(Text(8, 48, 13), "  COMPLETED  ");
}

TEST_F(CopyRunTest, UnmeasurableDestinationIsReportedNotSkippedThrough) {
  WriteFile(src_.Path("one"), "1");
  WriteFile(src_.Path("two"), "22");
  // Drive Q is not mapped: its capacity cannot be measured, so no file may be taken as
  // "too large" and the run must not end as if it had gone well.
  EXPECT_EQ(Run("Q:\\OUT"), 0);
  EXPECT_EQ(ErrorNumber(), 77);  // Invalid drive spec
  EXPECT_EQ(Text(8, 48, 13), "  COMPLETED  ");
  EXPECT_EQ(Text(11, 42, 25), std::string(25, ' ')) << "no file reached the space tests";
}

TEST_F(CopyRunTest, TooSmallBufferFailsTheFirstTransfer) {
  context_.freeMemory = 1123;  // a buffer of 0 bytes
  WriteFile(src_.Path("a.txt"), "a");
  EXPECT_EQ(Run(DosPath(dst_.path())), 0);
  EXPECT_EQ(ErrorNumber(), 83);  // Buffer too small
  EXPECT_EQ(ListDir(dst_.path()), "");
  EXPECT_EQ(Text(8, 48, 13), "  COMPLETED  ");
}

// A listed file whose status cannot be read is reported with its error and its name, and
// the run goes on with the next file.
TEST_F(CopyRunTest, AFileThatCannotBeExaminedIsReportedAndTheRunGoesOn) {
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) WriteFile(src_.Path(name), name);
  world_.fs.Fail(testing::FsCall::kStat, EIO, src_.Path("b.txt"));
  RunOutcome outcome;
  dialogs_.outcome = &outcome;
  EXPECT_EQ(Run(DosPath(dst_.path())), 2);
  EXPECT_EQ(ErrorNumber(), 0);
  EXPECT_TRUE(outcome.notDone);
  // No box of its own: its line, and one box for the files not copied at the end.
  EXPECT_EQ(terminal_.reports(),
            std::vector<std::string>{"Device I/O error - " + DosPath(src_.Path("b.txt"))});
  EXPECT_EQ(boxes_.texts,
            std::vector<std::string>{"1 files could not be copied - listed after the run"});
  EXPECT_EQ(ListDir(dst_.path()), "a.txt c.txt");
  EXPECT_EQ(Text(17, 8, 23), "Total Files:          3");
  EXPECT_EQ(Text(18, 8, 23), "Total Bytes:         10");
}

// Stop mode stops at this error as at every other: the files after it are not copied.
TEST_F(CopyRunTest, AFileThatCannotBeExaminedEndsTheRunInStopMode) {
  options_.stopOnError = true;
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) WriteFile(src_.Path(name), name);
  // The files listed before the one that cannot be examined are copied, none after it.
  std::vector<std::string> before;
  for (const std::string& name : Listing()) {
    if (name == "b.txt") break;
    before.push_back(name);
  }
  std::sort(before.begin(), before.end());
  std::string copied;
  for (const std::string& name : before) copied += (copied.empty() ? "" : " ") + name;
  world_.fs.Fail(testing::FsCall::kStat, EIO, src_.Path("b.txt"));
  RunOutcome outcome;
  dialogs_.outcome = &outcome;
  EXPECT_THROW(Run(DosPath(dst_.path())), EndOfRun);
  EXPECT_TRUE(outcome.notDone);
  EXPECT_EQ(boxes_.texts,
            std::vector<std::string>{"Device I/O error - " + DosPath(src_.Path("b.txt"))});
  EXPECT_EQ(ListDir(dst_.path()), copied);
}

TEST_F(CopyRunTest, FullFloppyAsksForFreshDisksAndGoesOn) {
  MapDriveA(102400);
  for (const char* name : {"f1", "f2", "f3", "f4", "f5"}) {
    WriteFile(src_.Path(name), std::string(45000, name[1]));
  }
  const std::vector<std::string> order = Listing();
  // Two files fill a disk (45,056 bytes each on the volume); the third and the fifth
  // each need a fresh one.
  boxes_.escape = false;
  boxes_.atBox = [this](int) { EmptyDir(dst_.path()); };
  EXPECT_EQ(Run("A:"), 5);
  EXPECT_EQ(boxes_.texts, (std::vector<std::string>{"Disk full - Please insert new disk",
                                                     "Disk full - Please insert new disk"}));
  EXPECT_EQ(ListDir(dst_.path()), order[4]);
  EXPECT_EQ(Trim(Text(13, 21, 18)), "A:");
  EXPECT_EQ(Text(16, 8, 23), "Total Disks:          3");  // 225,000 on 102,400 volumes
  EXPECT_EQ(Text(10, 42, 25), "Disk No    :            3");
  EXPECT_EQ(Text(11, 42, 25), "File No    :            5");
  EXPECT_EQ(Text(13, 42, 25), "Bytes Used :      225,000");
  EXPECT_EQ(Text(14, 42, 25), "Free Space :      102,400");
  EXPECT_EQ(ErrorNumber(), 0);
}

TEST_F(CopyRunTest, DiskStillTooFullBringsTheBoxBack) {
  MapDriveA(102400);
  for (const char* name : {"f1", "f2", "f3"}) {
    WriteFile(src_.Path(name), std::string(45000, name[1]));
  }
  // The first answer leaves the full disk in the drive.
  boxes_.escape = false;
  boxes_.atBox = [this](int box) {
    if (box == 2) EmptyDir(dst_.path());
  };
  EXPECT_EQ(Run("A:\\"), 3);
  EXPECT_EQ(boxes_.texts.size(), 2u);
  EXPECT_EQ(Text(10, 42, 25), "Disk No    :            2");  // once per dialogue
  EXPECT_EQ(Text(14, 42, 25), "Free Space :      102,400");
}

TEST_F(CopyRunTest, EscAtTheDiskChangeEndsTheRunAtOnce) {
  MapDriveA(102400);
  for (const char* name : {"f1", "f2", "f3"}) {
    WriteFile(src_.Path(name), std::string(45000, name[1]));
  }
  const std::vector<std::string> order = Listing();
  // No key is scripted: the box gets Esc.
  EXPECT_THROW(Run("A:\\"), EndOfRun);
  EXPECT_EQ(terminal_.keysRead(), 1);
  EXPECT_TRUE(Exists(dst_.Path(order[0])));
  EXPECT_TRUE(Exists(dst_.Path(order[1])));
  EXPECT_FALSE(Exists(dst_.Path(order[2])));
  // The box is gone; the panel stays as it was, its state word still blinking.
  EXPECT_EQ(Trim(Text(7, 21, 18)), order[2]);
  EXPECT_EQ(Text(8, 57, 12), "{ Checking }");
  EXPECT_EQ(Text(11, 42, 25), "File No    :            2");
}

TEST_F(CopyRunTest, FileLargerThanTheWholeDiskIsSkipped) {
  MapDriveA(102400);
  WriteFile(src_.Path("small"), std::string(1000, 's'));
  WriteFile(src_.Path("huge"), std::string(200000, 'h'));
  EXPECT_EQ(Run("A:\\"), 1);
  EXPECT_EQ(ListDir(dst_.path()), "small");
  EXPECT_EQ(Text(13, 42, 25), "Bytes Used :        1,000");
  EXPECT_EQ(ErrorNumber(), 0);
}

TEST_F(CopyRunTest, FileLargerThanTheWholeDiskEndsTheRunWithStopOnError) {
  options_.stopOnError = true;
  MapDriveA(102400);
  WriteFile(src_.Path("huge"), std::string(200000, 'h'));
  boxes_.escape = false;
  EXPECT_THROW(Run("A:\\"), EndOfRun);
  EXPECT_EQ(boxes_.texts,
            std::vector<std::string>{"huge is larger than total space on destination"});
  EXPECT_EQ(ListDir(dst_.path()), "");
}

TEST_F(CopyRunTest, FullFixedDiskEndsTheRunAtOnce) {
  if (!testing::IsRoot()) GTEST_SKIP() << "mounting needs root";
  testing::ScratchMount mount("256k");
  ASSERT_TRUE(mount.mounted());
  WriteFile(mount.path() + "/filler", std::string(160000, 'f'));
  // Smaller than the disk, larger than what is left of it.
  WriteFile(src_.Path("big.bin"), std::string(150000, 'b'));
  boxes_.escape = false;
  EXPECT_THROW(Run(DosPath(mount.path())), EndOfRun);
  EXPECT_EQ(boxes_.texts,
            std::vector<std::string>{"big.bin is larger than available space on destination"});
  EXPECT_EQ(ListDir(mount.path()), "filler");
}

TEST_F(CopyRunTest, DiskFillingDuringTheTransferLeavesNoPartialFile) {
  if (!testing::IsRoot()) GTEST_SKIP() << "mounting needs root";
  testing::ScratchMount mount("512k");
  ASSERT_TRUE(mount.mounted());
  WriteFile(src_.Path("data.bin"), std::string(100000, 'd'));
  // The free-space test passes; then, as the transfer begins, something else takes the
  // room, so the disk fills for real while the copy is written.
  const std::string filler = mount.path() + "/filler";
  bool filled = false;
  world_.fs.beforeRead = [&](const std::string&) {
    if (filled) return;
    filled = true;
    testing::Shell("dd if=/dev/zero of=" + filler + " bs=1k count=2000 2>/dev/null");
  };
  testing::TempDir logDir;
  options_.logEnabled = true;
  options_.logFileName = DosPath(logDir.Path("RUN.LOG"));
  bool abortFlag = false;
  log_.OpenCopyLog("X", 0, abortFlag);
  EXPECT_EQ(Run(DosPath(mount.path())), 0);
  EXPECT_EQ(ErrorNumber(), 61);  // Disk is full, for the caller to show
  EXPECT_EQ(ListDir(mount.path()), "filler");
  EXPECT_EQ(Text(8, 48, 13), "  COMPLETED  ");
  // The medium's failure ends the loop; the log says why the file has no copy.
  const std::string log = ReadFile(logDir.Path("RUN.LOG"));
  const std::string end = "data.bin\r\n              Copy failed - Disk is full\r\n"
                          "\r\nA total of 0 files were copied\r\n\r\n";
  ASSERT_GE(log.size(), end.size()) << log;
  EXPECT_EQ(log.substr(log.size() - end.size()), end) << log;
}

}  // namespace
}  // namespace merlox

namespace merlox {
namespace {

TEST(CopyRunPathsTest, SourceDirectoryAndDestinationDirectory) {
  testing::DosWorld atRoot;
  testing::DosWorld inTmp({{'C', {"/", {}}}}, "/tmp");
  struct Case {
    Dos* dos;
    const char* spec;
    const char* sourceDir;
  };
  const Case cases[] = {
      {&atRoot.dos, "*.TXT", "C:\\"},
      {&inTmp.dos, "*.TXT", "C:\\tmp\\"},
      {&atRoot.dos, "C:\\DOCS\\*.*", "C:\\DOCS\\"},
      {&atRoot.dos, "A:*.*", "A:"},
      {&atRoot.dos, "C:\\DOCS\\LETTER.TXT", "C:\\DOCS\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(SourceDirectory(*c.dos, c.spec), c.sourceDir) << c.spec;

  EXPECT_EQ(DestinationDirectory("A:"), "A:");
  EXPECT_EQ(DestinationDirectory("A:\\"), "A:\\");
  EXPECT_EQ(DestinationDirectory("C:\\BACKUP"), "C:\\BACKUP\\");
  EXPECT_EQ(DestinationDirectory(""), "");
}

TEST_F(CopyRunTest, PerFileWorkDoesNotGrowWithTheRun) {
  for (int i = 10; i < 60; ++i) WriteFile(src_.Path("f" + std::to_string(i)), "x");
  // The bytes the terminal is sent while each file is on the panel.
  std::map<std::string, size_t> bytesPerFile;
  std::string shown;
  size_t before = 0;
  terminal_.OnFlush([&](host::MemoryTerminal& terminal) {
    if (!shown.empty()) bytesPerFile[shown] += terminal.bytesWritten() - before;
    before = terminal.bytesWritten();
    shown = Trim(Text(7, 21, 18));
  });
  EXPECT_EQ(Run(DosPath(dst_.path())), 50);
  const std::vector<std::string> order = Listing();
  ASSERT_EQ(order.size(), 50u);
  // Each file changes the same few fields of the panel: its name, the counts and totals.
  // Which of their digits change differs from file to file, and with it the bytes by a
  // fifth at most; work that grew with the run, or a repaint per file (2,000 cells),
  // would not fit.
  const size_t second = bytesPerFile[order[1]];
  EXPECT_LT(second, 400u);
  for (size_t i = 2; i < order.size(); ++i) {
    EXPECT_LE(bytesPerFile[order[i]] * 4, second * 5) << "file " << i + 1 << " " << order[i];
    EXPECT_GE(bytesPerFile[order[i]] * 5, second * 4) << "file " << i + 1 << " " << order[i];
  }
}

// The questions about one file (whether the run wrote it, whether it exists) and its copy
// share their lookups: the destination directory and the destination name are each asked
// about once, and the source is opened with no lookup before. The copy is made in the
// destination directory held for the disk, its write-out to the device started after its
// time stamp, and waited for before its name. Only right before the copy is named is the
// destination directory's path read again: it must still lead to the directory held. The
// free space, measured for the first file, is kept from there on as the files take it:
// the second file asks nothing of it.
TEST_F(CopyRunTest, AFileOfTheRunAsksAboutItsDirectoryAndNameOnce) {
  // The calls of one file in their order, as one file at a time makes them: with files in
  // flight, a later file's bytes move while an earlier one is named.
  context_.jobs = 1;
  for (const char* name : {"a", "b", "c"}) WriteFile(src_.Path(name), "x");
  EXPECT_EQ(Run(DosPath(dst_.path())), 3);
  const std::vector<std::string> order = Listing();
  ASSERT_EQ(order.size(), 3u);
  // The events from the end of the first file's copy to the end of the second's, with
  // the two directories named S and D.
  std::vector<std::string> second;
  int closes = 0;
  for (const std::string& event : world_.fs.events) {
    if (closes == 1) {
      std::string e = event;
      for (const auto& [path, letter] : {std::pair{src_.path(), "S"}, {dst_.path(), "D"}}) {
        const size_t at = e.find(path);
        if (at != std::string::npos) e.replace(at, path.size(), letter);
      }
      second.push_back(e);
    }
    if (closes < 3 && event == "close " + src_.Path(order[closes])) ++closes;
  }
  const std::string name = order[1];
  // The lookups by path (a status, the space, a listing), apart from those on open files,
  // before the source is opened and from then to the copy's name; and whether anything
  // but its open file asks about the source.
  std::vector<std::string> before, during;
  std::vector<std::string>* lookups = &before;
  bool named = false, sourceLookedUp = false;
  for (const std::string& e : second) {
    const std::string call = e.substr(0, e.find(' '));
    if (e == "open S/" + name) lookups = &during;
    if (e == "link D/" + name) named = true;
    const bool lookup = call == "stat" || call == "space" || call == "readdir";
    if (lookup && e.find(" S") != std::string::npos) sourceLookedUp = true;
    if (lookup && !named) lookups->push_back(e);
  }
  std::sort(before.begin(), before.end());
  EXPECT_EQ(before, (std::vector<std::string>{"stat D", "stat D/" + name}));
  EXPECT_EQ(during, std::vector<std::string>{"stat D"});
  EXPECT_TRUE(named);
  EXPECT_FALSE(sourceLookedUp);
  // The directory is read again once the bytes have moved, before the copy's name.
  size_t lastCopy = 0, reread = 0, link = 0;
  for (size_t i = 0; i < second.size(); ++i) {
    if (second[i] == "copyrange S/" + name + " 8388608") lastCopy = i;
    if (second[i] == "stat D") reread = i;
    if (second[i] == "link D/" + name) link = i;
  }
  EXPECT_LT(lastCopy, reread);
  EXPECT_LT(reread, link);
  // The copy's time stamp, then the wait for its write-out to the device, then its name.
  size_t stamp = 0, writtenOut = 0;
  for (size_t i = 0; i < second.size(); ++i) {
    if (second[i] == "settimes D/(unnamed)") stamp = i;
    if (second[i] == "writeout D/(unnamed)") writtenOut = i;
  }
  EXPECT_LT(stamp, writtenOut);
  EXPECT_LT(writtenOut, link);
}

}  // namespace
}  // namespace merlox

namespace merlox {
namespace {

// A transfer that fails reading its source ends the loop as any device error does, and
// its error is about the source; one that fails writing the copy is about the copy. The
// kernel's copy cannot tell the two apart: a read of the source where it stopped does.
TEST_F(CopyRunTest, AFailedTransferNamesTheFileThatFailed) {
  struct Case {
    const char* label;
    testing::FsCall call;
    bool onSource;  // the call fails on the source, else on the copy
    int error;
    bool aboutSource;
  };
  const Case cases[] = {
      {"a read of the source", testing::FsCall::kRead, true, 57, true},
      {"a write of the copy", testing::FsCall::kWrite, false, 25, false},
      {"the kernel's copy, the source unreadable", testing::FsCall::kCopyRange, true, 57, true},
      {"the kernel's copy, the source readable", testing::FsCall::kCopyRange, false, 25, false},
  };
  for (const Case& c : cases) {
    EmptyDir(src_.path());
    EmptyDir(dst_.path());
    world_.fs.Reset();
    context_.jobs = 1;
    WriteFile(src_.Path("a.txt"), std::string(20000, 'a'));
    const std::string source = src_.Path("a.txt");
    if (c.call == testing::FsCall::kCopyRange) {
      world_.fs.Fail(testing::FsCall::kCopyRange, EIO);
      if (c.onSource) world_.fs.Fail(testing::FsCall::kRead, EIO, source);
    } else {
      // Through the buffer, whose reads and writes tell their file.
      world_.fs.Fail(testing::FsCall::kCopyRange, EXDEV);
      if (c.onSource) {
        world_.fs.Fail(c.call, EIO, source);
      } else {
        world_.fs.Fail(c.call, EIO);
      }
    }
    const CopyOutcome outcome = RunCopy(context_, Spec(), DosPath(dst_.path()));
    EXPECT_EQ(outcome.filesCopied, 0) << c.label;
    EXPECT_EQ(ErrorNumber(), c.error) << c.label;
    EXPECT_EQ(outcome.errorPath,
              c.aboutSource ? DosPath(source) : DosPath(dst_.path()) + "\\a.txt")
        << c.label;
    EXPECT_EQ(ListDir(dst_.path()), "") << c.label;
  }
}

}  // namespace
}  // namespace merlox
