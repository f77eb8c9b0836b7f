// The copy run end to end: the merlox program in a real terminal (tmux) on real
// directories, its screen read back cell by cell with colours.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "dos/file_queries.h"
#include "engine/file_progress.h"
#include "host/ascii.h"
#include "testing/captured_screen.h"
#include "testing/dos_fixture.h"
#include "testing/merlox_run.h"
#include "testing/temp_dir.h"
#include "testing/tmux_session.h"

namespace merlox {
namespace {

using testing::DosPath;
using testing::Exists;
using testing::ListDir;
using testing::ShellQuote;
using testing::TmuxSession;
using testing::WriteFile;

// The copy panel's rows: the screen's rows shifted so that the main panel's top frame
// (with the title) is row 3, as it was drawn.
class Panel {
 public:
  explicit Panel(const std::string& capture) : screen_(capture) {
    for (int r = 1; r <= screen_.rows(); ++r) {
      if (screen_.Cp437Text(r, 17, 11) == "Tandro 2.02") {
        offset_ = r - 3;
        found_ = true;
        break;
      }
    }
  }
  bool found() const { return found_; }
  // The characters of cells (row, col) .. (row, col + n - 1) of the panel, in code page 437.
  std::string Text(int row, int col, int n) const {
    return screen_.Cp437Text(row + offset_, col, std::min(n, 81 - col));
  }
  // The attributes of the same cells.
  std::vector<int> Attrs(int row, int col, int n) const {
    return screen_.Attrs(row + offset_, col, std::min(n, 81 - col));
  }

 private:
  testing::CapturedScreen screen_;
  int offset_ = 0;
  bool found_ = false;
};

std::vector<int> Same(int attr, int n) { return std::vector<int>(n, attr); }

constexpr int kWindow = 0x3F, kLabel = 0x30, kHighlight = 0x5E, kBlinking = 0xDE,
              kAltLabel = 0x50;

class CopyRunEndToEndTest : public ::testing::Test {
 protected:
  // merlox with the given arguments and drive settings, in its own terminal.
  std::unique_ptr<TmuxSession> Start(const std::vector<std::string>& args,
                                     const std::string& env = "") {
    // The glyphs are checked as UTF-8, whatever locale the tests run in.
    std::string command = "env -u NO_COLOR -u MX LANG=C.UTF-8 " + env + " " +
                          ShellQuote(std::string(MERLOX_BIN_DIR) + "/merlox");
    for (const std::string& a : args) command += " " + ShellQuote(a);
    return std::make_unique<TmuxSession>(command, work_.path());
  }
  std::string SrcSpec() { return DosPath(src_.path()) + "\\*.*"; }
  // The source files in the order the directory delivers them.
  std::vector<std::string> Listing() {
    testing::DosWorld world;
    std::vector<DirectoryRecord> records(100);
    uint64_t total = 0;
    records.resize(
        ReadDirectory(world.dos, SrcSpec(), total, records.data(), records.size()));
    std::vector<std::string> names;
    for (const DirectoryRecord& r : records) names.push_back(r.hostName);
    return names;
  }
  static void EmptyDir(const std::string& dir) {
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      std::filesystem::remove_all(e.path());
    }
  }

  testing::TempDir work_;
  testing::TempDir src_;
  testing::TempDir dst_;
};

const std::string kDiskFull = "Disk full - Please insert new disk";
const std::string kEscPrompt = " Press a key (Esc to abort) ";

TEST_F(CopyRunEndToEndTest, TypicalRunCopiesAndShowsCompleted) {
  WriteFile(src_.Path("LETTER.TXT"), std::string(1234567, 'l'));
  WriteFile(src_.Path("notes.md"), std::string(100, 'n'));
  auto tmux = Start({SrcSpec(), DosPath(dst_.path())});
  ASSERT_TRUE(tmux->WaitForExit(20)) << tmux->Capture();
  EXPECT_EQ(tmux->ExitStatus(), 0);
  EXPECT_EQ(ListDir(dst_.path()), "LETTER.TXT notes.md");
  EXPECT_TRUE(testing::ReadFile(dst_.Path("LETTER.TXT")) == std::string(1234567, 'l'));

  const Panel panel(tmux->Capture(true));
  ASSERT_TRUE(panel.found()) << tmux->Capture();
  EXPECT_EQ(panel.Text(5, 6, 20), "\xB3 Source            ");
  EXPECT_EQ(panel.Attrs(5, 8, 6), Same(kLabel, 6));
  EXPECT_EQ(panel.Text(16, 8, 23), "Total Disks:          1");
  EXPECT_EQ(panel.Text(17, 8, 23), "Total Files:          2");
  EXPECT_EQ(panel.Text(18, 8, 23), "Total Bytes:  1,234,667");
  EXPECT_EQ(panel.Attrs(17, 21, 10), Same(kWindow, 10));
  EXPECT_EQ(panel.Text(8, 39, 31), "\xB3" + std::string(10, ' ') + "COMPLETED" + std::string(10, ' ') + "\xB3");
  EXPECT_EQ(panel.Attrs(8, 48, 13), Same(kBlinking, 13));
  EXPECT_EQ(panel.Attrs(8, 41, 7), Same(kHighlight, 7));
  EXPECT_EQ(panel.Text(10, 42, 25), "Disk No    :            1");
  EXPECT_EQ(panel.Text(11, 42, 25), "File No    :            2");
  EXPECT_EQ(panel.Text(13, 42, 25), "Bytes Used :    1,234,667");
  EXPECT_EQ(panel.Attrs(13, 42, 15), Same(kAltLabel, 15));
  EXPECT_EQ(panel.Attrs(13, 57, 10), Same(kHighlight, 10));
  // The last file in directory order stays in the file fields.
  const std::string last = Listing().back();
  EXPECT_EQ(panel.Text(7, 21, 18), last + std::string(18 - last.size(), ' '));
  EXPECT_EQ(panel.Text(14, 21, 18), last + std::string(18 - last.size(), ' '));
}

TEST_F(CopyRunEndToEndTest, HiddenFileIsSkippedButCountedInTotalFiles) {
  WriteFile(src_.Path("a.txt"), std::string(10, 'a'));
  WriteFile(src_.Path(".hidden"), std::string(20, 'h'));
  auto tmux = Start({SrcSpec(), DosPath(dst_.path())});
  ASSERT_TRUE(tmux->WaitForExit(20)) << tmux->Capture();
  EXPECT_EQ(ListDir(dst_.path()), "a.txt");
  const Panel panel(tmux->Capture(true));
  ASSERT_TRUE(panel.found()) << tmux->Capture();
  EXPECT_EQ(panel.Text(17, 8, 23), "Total Files:          2");
  EXPECT_EQ(panel.Text(18, 8, 23), "Total Bytes:         30");
  EXPECT_EQ(panel.Text(13, 42, 25), "Bytes Used :           10");
  EXPECT_EQ(panel.Text(8, 48, 13), "  COMPLETED  ");
}

TEST_F(CopyRunEndToEndTest, SourceMatchingNothingShowsFileNotFoundAndNoPanel) {
  WriteFile(src_.Path("a.txt"), "a");
  testing::MerloxStart start;
  start.args = {DosPath(src_.path()) + "\\*.XYZ", DosPath(dst_.path())};
  start.workingDir = work_.path();
  // A line of the shell's own before the program, and one after it while the terminal
  // is still shown as the program left it.
  start.before = "printf 'SHELL-LINE\\n'";
  start.after = "printf 'AFTER-LINE\\n'";
  testing::MerloxRun run(start);
  ASSERT_TRUE(run.WaitFor("File not found")) << run.session().Capture();
  EXPECT_EQ(run.session().Capture().find("Tandro"), std::string::npos);
  run.Press("Enter");
  ASSERT_TRUE(run.WaitFor("AFTER-LINE")) << run.session().Capture();
  EXPECT_EQ(ListDir(dst_.path()), "");
  // The blank screen is not printed into the user's screen: the shell's line is followed
  // by the box's line, which the run leaves as a run without a terminal writes it.
  EXPECT_EQ(run.Row(1), "SHELL-LINE") << run.session().Capture();
  EXPECT_EQ(run.Row(2),
            "merlox: File not found - " + host::AsciiUpperCase(DosPath(src_.path())) + "\\*.XYZ")
      << run.session().Capture();
  EXPECT_EQ(run.Row(3), "AFTER-LINE") << run.session().Capture();
}

TEST_F(CopyRunEndToEndTest, ThirdOfFiveFailingEndsTheLoopAndShowsTheErrorAfterCompletion) {
  for (const char* name : {"one", "two", "three", "four", "five"}) {
    WriteFile(src_.Path(name), std::string(100, name[0]));
  }
  const std::vector<std::string> order = Listing();
  testing::MakeDir(dst_.Path(order[2]));  // refuses the third file's copy
  auto tmux = Start({SrcSpec(), DosPath(dst_.path())});
  ASSERT_TRUE(tmux->WaitFor("Access denied")) << tmux->Capture();
  {
    const Panel panel(tmux->Capture(true));
    ASSERT_TRUE(panel.found());
    EXPECT_EQ(panel.Text(8, 48, 13), "  COMPLETED  ");
  }
  tmux->SendKeys("Enter");
  ASSERT_TRUE(tmux->WaitForExit()) << tmux->Capture();
  const Panel panel(tmux->Capture(true));
  ASSERT_TRUE(panel.found());
  EXPECT_EQ(panel.Text(11, 42, 25), "File No    :            3");  // the file that failed
  EXPECT_TRUE(Exists(dst_.Path(order[0])));
  EXPECT_TRUE(Exists(dst_.Path(order[1])));
  EXPECT_FALSE(Exists(dst_.Path(order[3])));
  EXPECT_FALSE(Exists(dst_.Path(order[4])));
}

// A transfer that takes long shows its progress line below the panel in the real
// terminal. The transfer runs through the file-system seam in steps of 1 MiB that the
// test releases one at a time (gated_merlox), and its clock moves by 600 ms at each step
// alone, however often the run looks at it: every step's line is known to the cell.
TEST_F(CopyRunEndToEndTest, ALongTransferShowsItsProgressLineStepByStep) {
  const uint64_t kMiB = 1 << 20;
  WriteFile(src_.Path("BIG.ISO"), std::string(8 * kMiB, 'b'));
  const std::string gate = work_.Path("gate");
  ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
  // Read and write, so that opening it waits for nobody; closing it lets the rest go (no
  // other process may hold it open).
  const int release = ::open(gate.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(release, 0);
  TmuxSession tmux("env -u NO_COLOR -u MX LANG=C.UTF-8 MERLOX_TEST_CLOCK=steps "
                   "MERLOX_TEST_GATE=" + ShellQuote(gate) +
                       " " + ShellQuote(std::string(MERLOX_BIN_DIR) + "/gated_merlox") + " " +
                       ShellQuote(SrcSpec()) + " " + ShellQuote(DosPath(dst_.path())),
                   work_.path());
  ASSERT_TRUE(tmux.WaitFor("{ Copying  }")) << tmux.Capture();
  EXPECT_EQ(Panel(tmux.Capture(true)).Text(23, 1, 80), std::string(80, ' '));
  for (uint64_t step = 1; step <= 8; ++step) {
    ASSERT_EQ(::write(release, "x", 1), 1);
    const std::string line = ProgressLineText(step * kMiB, 8 * kMiB, 600.0 * step);
    // The figures, as the screen shows them once the step is done.
    const std::string figures = line.substr(kProgressBarWidth + 7, 22);
    ASSERT_TRUE(tmux.WaitFor(figures)) << figures << "\n" << tmux.Capture();
    const Panel panel(tmux.Capture(true));
    EXPECT_EQ(panel.Text(23, 6, kProgressWidth), line) << step;
    EXPECT_EQ(panel.Attrs(23, 6, kProgressWidth), Same(kWindow, kProgressWidth)) << step;
    EXPECT_EQ(panel.Text(8, 57, 12), "{ Copying  }") << step;
  }
  EXPECT_EQ(Panel(tmux.Capture(true)).Text(23, 6, 32),
            std::string(kProgressBarWidth, '\xDB') + " 100%  8,388,608 ");
  ::close(release);
  ASSERT_TRUE(tmux.WaitForExit(20)) << tmux.Capture();
  EXPECT_EQ(tmux.ExitStatus(), 0);
  EXPECT_EQ(testing::ReadFile(dst_.Path("BIG.ISO")), std::string(8 * kMiB, 'b'));
  // The final screen is the panel alone: the line is gone.
  const Panel panel(tmux.Capture(true));
  ASSERT_TRUE(panel.found()) << tmux.Capture();
  EXPECT_EQ(panel.Text(8, 48, 13), "  COMPLETED  ");
  EXPECT_EQ(panel.Text(23, 1, 80), std::string(80, ' '));
}

class DiskSpanningTest : public CopyRunEndToEndTest {
 protected:
  void SetUp() override {
    for (const char* name : {"f1", "f2", "f3"}) {
      WriteFile(src_.Path(name), std::string(45000, name[1]));
    }
    order_ = Listing();
  }
  // Drive A is the destination directory, a volume of 100K: two files fill it.
  std::unique_ptr<TmuxSession> StartOnDriveA(const std::vector<std::string>& options = {}) {
    std::vector<std::string> args = {SrcSpec(), "A:"};
    args.insert(args.end(), options.begin(), options.end());
    return Start(args, "MERLOX_DRIVE_A=" + ShellQuote(dst_.path()) + " MERLOX_DRIVE_A_SIZE=100K");
  }
  std::vector<std::string> order_;
};

TEST_F(DiskSpanningTest, FreshDiskLetsTheRunGoOnWithDiskNo2) {
  auto tmux = StartOnDriveA();
  ASSERT_TRUE(tmux->WaitFor(kDiskFull)) << tmux->Capture();
  EXPECT_NE(tmux->Capture().find(kEscPrompt), std::string::npos);
  EXPECT_TRUE(Exists(dst_.Path(order_[0])));
  EXPECT_TRUE(Exists(dst_.Path(order_[1])));
  EmptyDir(dst_.path());
  tmux->SendKeys("Enter");
  ASSERT_TRUE(tmux->WaitForExit(20)) << tmux->Capture();
  EXPECT_EQ(ListDir(dst_.path()), order_[2]);
  const Panel panel(tmux->Capture(true));
  ASSERT_TRUE(panel.found());
  EXPECT_EQ(panel.Text(10, 42, 25), "Disk No    :            2");
  EXPECT_EQ(panel.Text(11, 42, 25), "File No    :            3");
  EXPECT_EQ(panel.Text(14, 42, 25), "Free Space :      102,400");
  EXPECT_EQ(panel.Text(13, 21, 2), "A:");
  EXPECT_EQ(panel.Text(8, 48, 13), "  COMPLETED  ");
}

// While the run asks for room, Free Space shows the figure that decided: what was measured
// for the file that does not fit (12,288 after two files of 45,000 on 100K), not what
// the previous file found. A fixed drive's "larger than available space" likewise.
TEST_F(DiskSpanningTest, TheBoxStandsBesideTheFreeSpaceThatDecided) {
  const struct {
    std::string drive;
    std::string box;
  } cases[] = {
      {"A", kDiskFull},
      {"D", order_[2] + " is larger than available space on destination"},
  };
  for (const auto& c : cases) {
    EmptyDir(dst_.path());
    auto tmux = Start({SrcSpec(), c.drive + ":"}, "MERLOX_DRIVE_" + c.drive + "=" +
                                                     ShellQuote(dst_.path()) + " MERLOX_DRIVE_" +
                                                     c.drive + "_SIZE=100K");
    ASSERT_TRUE(tmux->WaitFor(c.box)) << c.drive << tmux->Capture();
    const Panel panel(tmux->Capture(true));
    ASSERT_TRUE(panel.found()) << c.drive << tmux->Capture();
    // The box covers rows 9 to 13; its shadow on row 14 leaves the characters.
    EXPECT_EQ(panel.Text(14, 42, 25), "Free Space :       12,288") << c.drive;
    tmux->SendKeys("Escape");
    ASSERT_TRUE(tmux->WaitForExit()) << c.drive << tmux->Capture();
    EXPECT_EQ(tmux->ExitStatus(), 1) << c.drive;
  }
}

TEST_F(DiskSpanningTest, EscEndsTheRunAtOnce) {
  auto tmux = StartOnDriveA();
  ASSERT_TRUE(tmux->WaitFor(kDiskFull)) << tmux->Capture();
  tmux->SendKeys("Escape");
  ASSERT_TRUE(tmux->WaitForExit()) << tmux->Capture();
  EXPECT_EQ(tmux->ExitStatus(), 1);  // files were left uncopied
  EXPECT_FALSE(Exists(dst_.Path(order_[2])));
  const std::string screen = tmux->Capture();
  EXPECT_EQ(screen.find("COMPLETED"), std::string::npos) << screen;
  // The panel stays where the run stopped, its last state word with it.
  const Panel panel(tmux->Capture(true));
  ASSERT_TRUE(panel.found()) << screen;
  EXPECT_EQ(panel.Text(8, 57, 12), "{ Checking }");
  EXPECT_EQ(panel.Attrs(8, 57, 12), Same(kBlinking, 12));
}

// SIGINT or SIGTERM while the run waits at the disk-change box ends it at once: the screen
// as it stood is printed into the normal screen, as at a normal end, and one line on
// standard error says after which file the run stopped.
TEST_F(DiskSpanningTest, AnEndingSignalLeavesThePanelAndSaysWhereTheRunStopped) {
  const struct {
    int sig;
    int status;
  } kCases[] = {{SIGINT, 130}, {SIGTERM, 143}};
  for (const auto& c : kCases) {
    EmptyDir(dst_.path());
    const std::string err = work_.Path("err");
    TmuxSession tmux("env -u NO_COLOR -u MX LANG=C.UTF-8 MERLOX_DRIVE_A=" +
                         ShellQuote(dst_.path()) + " MERLOX_DRIVE_A_SIZE=100K " +
                         ShellQuote(std::string(MERLOX_BIN_DIR) + "/merlox") + " " +
                         ShellQuote(SrcSpec()) + " A: 2>" + ShellQuote(err),
                     // Room below the grid for what the shell says after it.
                     work_.path(), 80, 30);
    ASSERT_TRUE(tmux.WaitFor(kDiskFull)) << c.sig << tmux.Capture();
    tmux.SignalProgram(c.sig);
    ASSERT_TRUE(tmux.WaitForExit()) << c.sig << tmux.Capture();
    EXPECT_EQ(tmux.ExitStatus(), c.status);
    std::string source = host::AsciiUpperCase(SrcSpec());
    source = source.substr(0, source.size() - 3) + order_[1];
    EXPECT_EQ(testing::ReadFile(err), "merlox: Run stopped after file 2 of 3, " + source + "\n");
    // The program has left its alternate screen: what the pane shows now was printed.
    const Panel panel(tmux.Capture(true));
    ASSERT_TRUE(panel.found()) << c.sig << tmux.Capture();
    EXPECT_EQ(panel.Text(17, 8, 23), "Total Files:          3") << c.sig;
    EXPECT_EQ(panel.Text(18, 8, 23), "Total Bytes:    135,000") << c.sig;
    EXPECT_EQ(panel.Text(8, 57, 12), "{ Checking }") << c.sig;
    EXPECT_EQ(panel.Attrs(8, 57, 12), Same(kBlinking, 12)) << c.sig;
    EXPECT_NE(tmux.Capture().find(kDiskFull), std::string::npos) << c.sig;
  }
}

TEST_F(DiskSpanningTest, DiskStillTooFullBringsTheBoxBack) {
  if (testing::Shell("for s in /dev/input/by-path/*-pcspkr-event-spkr; do test -w \"$s\" && exit 0; "
                     "done; exit 1") == 0) {
    GTEST_SKIP() << "the tunes go to the PC speaker: the box's return cannot be seen";
  }
  auto tmux = StartOnDriveA();
  ASSERT_TRUE(tmux->WaitFor(kDiskFull)) << tmux->Capture();
  // The box is announced by its tune, which rings the bell where no PC speaker plays
  // it. The box's return shows in the bells only: it comes back before the terminal is
  // shown the screen without it.
  ASSERT_TRUE(tmux->WaitForBells(1)) << "the box rang no bell";
  const int bells = tmux->Bells();
  tmux->SendKeys("Enter");  // the same full disk stays in the drive
  ASSERT_TRUE(tmux->WaitForBells(bells + 1)) << tmux->Capture();
  ASSERT_TRUE(tmux->WaitFor(kDiskFull)) << tmux->Capture();
  EXPECT_FALSE(Exists(dst_.Path(order_[2])));
  EmptyDir(dst_.path());
  tmux->SendKeys("Enter");
  ASSERT_TRUE(tmux->WaitForExit(20)) << tmux->Capture();
  EXPECT_EQ(ListDir(dst_.path()), order_[2]);
  const Panel panel(tmux->Capture(true));
  ASSERT_TRUE(panel.found());
  EXPECT_EQ(panel.Text(10, 42, 25), "Disk No    :            2");  // once per dialogue
}

TEST_F(DiskSpanningTest, FileLargerThanTheWholeDriveIsSkipped) {
  EmptyDir(src_.path());
  WriteFile(src_.Path("small"), std::string(1000, 's'));
  WriteFile(src_.Path("huge"), std::string(200000, 'h'));
  auto tmux = StartOnDriveA();
  ASSERT_TRUE(tmux->WaitForExit(20)) << tmux->Capture();
  EXPECT_EQ(ListDir(dst_.path()), "small");
  // No box told of the file: a line below the final grid does, which scrolls its top.
  std::string shown = tmux->CaptureWithHistory();
  shown.erase(std::remove(shown.begin(), shown.end(), '\n'), shown.end());
  EXPECT_NE(shown.find("merlox: File skipped, file size greater than total disk space - " +
                       host::AsciiUpperCase(DosPath(src_.path())) + "\\huge"),
            std::string::npos)
      << shown;
  const Panel panel(tmux->CaptureWithHistory(true));
  ASSERT_TRUE(panel.found());
  EXPECT_EQ(panel.Text(8, 48, 13), "  COMPLETED  ");
  EXPECT_EQ(panel.Text(13, 42, 25), "Bytes Used :        1,000");
}

TEST_F(DiskSpanningTest, FileLargerThanTheWholeDriveEndsTheRunWithSV) {
  EmptyDir(src_.path());
  WriteFile(src_.Path("huge"), std::string(200000, 'h'));
  auto tmux = StartOnDriveA({"/SV"});
  ASSERT_TRUE(tmux->WaitFor("huge is larger than total space on destination"))
      << tmux->Capture();
  tmux->SendKeys("Enter");
  ASSERT_TRUE(tmux->WaitForExit()) << tmux->Capture();
  EXPECT_EQ(ListDir(dst_.path()), "");
  EXPECT_EQ(tmux->Capture().find("COMPLETED"), std::string::npos);
}

TEST_F(CopyRunEndToEndTest, DiskFillingDuringTheTransferReportsDiskIsFull) {
  if (!testing::IsRoot()) GTEST_SKIP() << "mounting needs root";
  testing::ScratchMount mount("512k");
  ASSERT_TRUE(mount.mounted());
  WriteFile(src_.Path("first.bin"), std::string(100000, '1'));
  WriteFile(src_.Path("second.bin"), std::string(100000, '2'));
  const std::vector<std::string> order = Listing();
  // Drive A is the small file system; with a filler on it the first file does not fit.
  const std::string filler = mount.path() + "/filler";
  WriteFile(filler, std::string(450 * 1024, 'f'));
  auto tmux = Start({SrcSpec(), "A:"}, "MERLOX_DRIVE_A=" + ShellQuote(mount.path()));
  ASSERT_TRUE(tmux->WaitFor(kDiskFull)) << tmux->Capture();
  // A fresh disk, while the second file grows past it after it was listed: its space
  // test passes on the listed size, and the disk fills during its transfer.
  std::filesystem::remove(filler);
  WriteFile(src_.Path(order[1]), std::string(600 * 1024, '2'));
  tmux->SendKeys("Enter");
  ASSERT_TRUE(tmux->WaitFor("Disk is full", 20)) << tmux->Capture();
  {
    const Panel panel(tmux->Capture(true));
    ASSERT_TRUE(panel.found());
    EXPECT_EQ(panel.Text(8, 48, 13), "  COMPLETED  ");
  }
  tmux->SendKeys("Enter");
  ASSERT_TRUE(tmux->WaitForExit()) << tmux->Capture();
  EXPECT_EQ(ListDir(mount.path()), order[0]);  // no partial file, no temporary file
}

// A listed file that the user may not examine (a link into a directory the user cannot
// search: a real "access denied") is named on standard error and in the log, the other
// files are copied, and the exit status says that something was not done.
TEST(UnexaminedFileEndToEnd, IsReportedByNameAndTheRunGoesOn) {
  if (!testing::IsRoot()) GTEST_SKIP() << "changing user needs root";
  testing::TempDir work;
  ASSERT_EQ(::chmod(work.path().c_str(), 0777), 0);
  // The program and its help file where the user can reach them.
  const testing::SharedProgram program;
  testing::MakeDir(work.Path("src"));
  testing::MakeDir(work.Path("out"));
  testing::MakeDir(work.Path("secret"));
  ASSERT_EQ(::chmod(work.Path("src").c_str(), 0755), 0);
  ASSERT_EQ(::chmod(work.Path("out").c_str(), 0777), 0);
  WriteFile(work.Path("src/a.txt"), "aa");
  WriteFile(work.Path("src/c.txt"), "cc");
  WriteFile(work.Path("secret/x"), "xx");
  ASSERT_EQ(::chmod(work.Path("secret").c_str(), 0700), 0);
  ASSERT_EQ(::symlink("../secret/x", work.Path("src/b.txt").c_str()), 0);

  testing::MerloxStart start;
  start.binary = program.AsNobody();
  start.workingDir = work.path();
  // The command text is taken in upper case; the names the host gives keep theirs.
  const std::string src = host::AsciiUpperCase(DosPath(work.Path("src")));
  const std::string out = host::AsciiUpperCase(DosPath(work.Path("out")));
  start.args = {src + "\\*.TXT", out, "/L@RUN.LOG"};
  const testing::HeadlessResult result = testing::RunHeadless(start);
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_EQ(result.err, "merlox: Access denied - " + src + "\\b.txt\n");
  EXPECT_EQ(ListDir(work.Path("out")), "a.txt c.txt");
  const std::string log = testing::ReadFile(work.Path("RUN.LOG"));
  const std::string skipped = "          Copying " + src + "\\b.txt to " + out +
                              "\\b.txt\r\n              File skipped, cannot be examined - "
                              "Access denied\r\n";
  EXPECT_NE(log.find(skipped), std::string::npos) << log;
  EXPECT_NE(log.find("A total of 2 files were copied"), std::string::npos) << log;
}

}  // namespace
}  // namespace merlox
