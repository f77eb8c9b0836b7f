/*
 * Checks the help screen in two halves: how the images move across the screen, and how the help
 * file becomes an image, a picture or plain text. The transition tests fill two images whose cells
 * name their own position, let a recording clock copy the screen at each pause, and compare the
 * copies with a formula for each step. The preparation tests write a file into a temporary
 * directory, run PrepareHelp on it and look at the text it returns and the two buffers. ShowHelp
 * needs a successful PrepareHelp first, and its end is caught as an EndOfRun exception.
 */
#include "control/help_screen.h"

#include <gtest/gtest.h>

#include <sstream>

#include <cerrno>
#include <cmath>

#include "dialogs/end_run.h"
#include "testing/memory_terminal.h"
#include "screen/cells.h"
#include "screen/sound.h"
#include "testing/dos_fixture.h"
#include "testing/temp_dir.h"

namespace merlox {
namespace {

// The cell of a code page 437 character and an attribute, as the help file holds it.
host::Cell Word(int ch, int attr) { return CellOfWord(static_cast<uint16_t>(ch | attr << 8)); }

// A clock that keeps the screen as it stood at every pause, with the pause's units.
class FrameClock : public host::Clock {
 public:
  explicit FrameClock(host::MemoryTerminal* terminal) : terminal_(terminal) {}
  void Sleep(double milliseconds) override {
    // Turns the milliseconds back into pause units, 44 to a tick: a sleep of 40/44 of a tick is
    // recorded as 40. Rounding absorbs the floating-point error of the two conversions.
    units.push_back(static_cast<int>(std::lround(milliseconds * 44 / kTickMilliseconds)));
    // Copies the 2000 cells, so that what is drawn after the pause cannot change a frame already
    // kept.
    frames.emplace_back(terminal_->Grid(), terminal_->Grid() + 25 * 80);
  }
  double Now() const override { return 0; }
  std::vector<int> units;
  std::vector<std::vector<host::Cell>> frames;

 private:
  host::MemoryTerminal* terminal_;
};

// Fixture of the transition tests. The old image starts at index 0 and the new one at index 1, so
// a transition that ignored its first-index argument would be off by one column in every
// comparison. The attributes are 1 to 25 in the old image and 0x41 to 0x59 in the new one, so no
// cell of one equals a cell of the other.
class HelpScreenTest : public ::testing::Test {
 protected:
  HelpScreenTest() : clock_(&terminal_), console_{&terminal_, &speaker_, &clock_, {}} {
    // Every cell of an image tells its image column (character) and row (attribute).
    oldImage_.resize(2001);
    newImage_.resize(2001);
    for (int r = 1; r <= 25; ++r) {
      for (int c = 1; c <= 80; ++c) {
        oldImage_[(r - 1) * 80 + (c - 1)] = Word(c, r);          // from index 0
        newImage_[1 + (r - 1) * 80 + (c - 1)] = Word(c, 0x40 + r);  // from index 1
      }
    }
    // A cell found in neither image, so that a frame still full of it proves that nothing was
    // drawn yet.
    for (int i = 0; i < 2000; ++i) terminal_.Grid()[i] = {'#', 0x7F};
  }

  // Rows and columns count from 1, as in the formulas of the tests: Old(25, 80) is index 1999,
  // New(25, 80) index 2000.
  host::Cell Old(int row, int col) { return oldImage_[(row - 1) * 80 + col - 1]; }
  host::Cell New(int row, int col) { return newImage_[1 + (row - 1) * 80 + col - 1]; }

  // The first cell of `frame` that differs from `expected`, as text; "" when none does.
  template <typename Expected>
  std::string Mismatch(const std::vector<host::Cell>& frame, Expected expected) {
    // Goes row by row and stops at the first difference, so a failure names one position instead
    // of printing 2000 cells. The frame must hold at least 2000 cells; the index is not checked.
    for (int r = 1; r <= 25; ++r) {
      for (int c = 1; c <= 80; ++c) {
        if (frame[(r - 1) * 80 + c - 1] != expected(r, c)) {
          return "row " + std::to_string(r) + " col " + std::to_string(c);
        }
      }
    }
    return "";
  }

  // The terminal, clock and speaker stand before console_, which is built with their addresses.
  host::MemoryTerminal terminal_;
  FrameClock clock_;
  host::MemorySpeaker speaker_;
  Console console_;
  MachineValues machine_;
  std::vector<host::Cell> oldImage_;
  std::vector<host::Cell> newImage_;
};

TEST_F(HelpScreenTest, OpenTransitionSlidesTheHalvesOutFromTheCentre) {
  // Starts from 0 so that the check after the call shows that the transition sets the calibration
  // itself.
  machine_.delayCalibration = 0;
  OpenTransition(console_, machine_, oldImage_.data(), 0, newImage_.data(), 1);
  EXPECT_NE(machine_.delayCalibration, 0);

  std::vector<int> units;
  for (int s = 40; s >= 2; --s) units.push_back(s);
  EXPECT_EQ(clock_.units, units);
  int total = 0;
  for (int u : clock_.units) total += u;
  EXPECT_EQ(total, 819);

  // The pause of step s shows the frame drawn in step s + 1.
  ASSERT_EQ(clock_.frames.size(), 39u);
  // The first pause, of 40 units, comes before any drawing.
  EXPECT_EQ(Mismatch(clock_.frames[0], [](int, int) { return host::Cell{'#', 0x7F}; }), "");
  for (int s = 39; s >= 2; --s) {
    const int drawn = s + 1;
    // With drawn = 40, columns 1 to 39 show old columns 2 to 40, columns 42 to 80 show old 41 to
    // 79, and new columns 40 and 41 appear between them. Each later frame moves both halves one
    // column further out.
    auto expected = [&](int r, int c) {
      if (c <= drawn - 1) return Old(r, c + 41 - drawn);
      if (c >= 82 - drawn) return Old(r, c - 41 + drawn);
      return New(r, c);
    };
    EXPECT_EQ(Mismatch(clock_.frames[40 - s], expected), "") << "frame " << drawn;
  }
  // The last frame: only old columns 40 and 41 are left, at the screen's edges.
  EXPECT_EQ(terminal_.At(1, 1), New(1, 1));
  // Read from the terminal, not from a frame: no pause follows the last drawing, so the clock has
  // no copy of it.
  EXPECT_EQ(Mismatch(std::vector<host::Cell>(terminal_.Grid(), terminal_.Grid() + 2000),
                     [&](int r, int c) { return New(r, c); }),
            "");
  EXPECT_EQ(clock_.frames[38][0], Old(1, 39));   // frame 3: columns 39, 40 at 1, 2
  EXPECT_EQ(clock_.frames[38][79], Old(1, 42));  // and 41, 42 at 79, 80
}

TEST_F(HelpScreenTest, CloseTransitionSlidesTheHalvesInFromTheEdges) {
  // The screen starts as the new image, which the old one then covers from both edges.
  for (int i = 0; i < 2000; ++i) terminal_.Grid()[i] = newImage_[1 + i];
  machine_.delayCalibration = 5;
  CloseTransition(console_, machine_, oldImage_.data(), 0);

  std::vector<int> units;
  for (int s = 1; s <= 39; ++s) units.push_back(s);
  EXPECT_EQ(clock_.units, units);
  int total = 0;
  for (int u : clock_.units) total += u;
  EXPECT_EQ(total, 780);

  ASSERT_EQ(clock_.frames.size(), 39u);
  for (int s = 1; s <= 39; ++s) {
    // Here the drawing of step s comes before its pause. At s = 1 column 1 shows old column 40 and
    // column 80 shows old 41; at s = 39 only columns 40 and 41 still show what was there before.
    auto expected = [&](int r, int c) {
      if (c <= s) return Old(r, c + 40 - s);
      if (c >= 81 - s) return Old(r, c - 40 + s);
      return New(r, c);
    };
    EXPECT_EQ(Mismatch(clock_.frames[s - 1], expected), "") << "frame " << s;
  }
  EXPECT_EQ(Mismatch(std::vector<host::Cell>(terminal_.Grid(), terminal_.Grid() + 2000),
                     [&](int r, int c) { return Old(r, c); }),
            "");
}

// A help file: the image's header, then `cells` (character and attribute bytes) with
// every cell after them 0.
std::string ImageFile(const std::string& cells) {
  // The length 7 is needed because the header holds zero bytes, at which a plain literal would
  // end. Its last two bytes, low byte first, are 0x0FA0 = 4000, the size of the body. `cells` may
  // hold at most 4000 bytes, or the subtraction below wraps around.
  std::string file("\xFD\x00\xB8\x00\x00\xA0\x0F", 7);
  return file + cells + std::string(4000 - cells.size(), '\0');
}

class HelpPreparationTest : public ::testing::Test {
 protected:
  HelpPreparationTest()
      : console_{&terminal_, &speaker_, &clock_, {}},
        programDir_(dir_.path()) {}

  // Reads programDir_ at each call and fills the same help_, so a test can change the directory or
  // the file and prepare again.
  std::string Prepare() { return PrepareHelp(console_, world_.dos, machine_, programDir_, help_); }

  testing::TempDir dir_;
  testing::DosWorld world_;
  host::MemoryTerminal terminal_;
  host::ManualClock clock_;
  host::MemorySpeaker speaker_;
  Console console_;
  MachineValues machine_;
  std::string programDir_;
  HelpScreen help_;
};

TEST(HelpFileCandidatesTest, BesideTheProgramThenInTheSharedDirectoryOfItsPrefix) {
  using Names = std::vector<std::string>;
  EXPECT_EQ(HelpFileCandidates("/usr/bin"),
            (Names{"/usr/bin/MX.HLP", "/usr/share/merlox/MX.HLP"}));
  // A slash at the end is neither doubled in the first path nor taken for a directory level when
  // the parent is found.
  EXPECT_EQ(HelpFileCandidates("/opt/mx/bin/"),
            (Names{"/opt/mx/bin/MX.HLP", "/opt/mx/share/merlox/MX.HLP"}));
  EXPECT_EQ(HelpFileCandidates("/bin"), (Names{"/bin/MX.HLP", "/share/merlox/MX.HLP"}));
  EXPECT_EQ(HelpFileCandidates("/"), Names{"/MX.HLP"});
}

TEST_F(HelpPreparationTest, TheSharedCopyIsTakenWhenNoneIsBesideTheProgram) {
  // The program in <dir>\bin\, the help file in <dir>\share\merlox\ only.
  testing::MakeDir(dir_.Path("bin"));
  testing::MakeDir(dir_.Path("share"));
  testing::MakeDir(dir_.Path("share/merlox"));
  testing::WriteFile(dir_.Path("share/merlox/MX.HLP"), ImageFile(std::string("S\x1F", 2)));
  programDir_ = dir_.Path("bin");
  ASSERT_EQ(Prepare(), "");
  EXPECT_EQ(help_.helpImage[1], Word('S', 0x1F));
  // A copy beside the program comes first.
  testing::WriteFile(dir_.Path("bin/MX.HLP"), ImageFile(std::string("B\x1F", 2)));
  ASSERT_EQ(Prepare(), "");
  EXPECT_EQ(help_.helpImage[1], Word('B', 0x1F));
}

TEST_F(HelpPreparationTest, AMissingFileIsReported) {
  EXPECT_EQ(Prepare(), " Help file not found ");
  EXPECT_TRUE(help_.helpImage.empty());
  EXPECT_TRUE(help_.savedScreen.empty());
}

TEST_F(HelpPreparationTest, LoadsBehindTheHeaderAndSavesTheScreen) {
  // The literals are split because a hex escape takes every hex digit after it: "\x1EB" would be
  // one escape, not 0x1E and a "B".
  testing::WriteFile(dir_.Path("MX.HLP"), ImageFile("A\x1E" "B\x70"));
  // Set before Prepare, so that the saved copy must come from the screen as it stands at that
  // call.
  terminal_.Grid()[5] = {'x', 0x4F};
  EXPECT_EQ(Prepare(), "");
  ASSERT_EQ(help_.helpImage.size(), 2001u);
  EXPECT_EQ(help_.helpImage[0], Word(0, 0));
  EXPECT_EQ(help_.helpImage[1], Word('A', 0x1E));
  EXPECT_EQ(help_.helpImage[2], Word('B', 0x70));
  EXPECT_EQ(help_.helpImage[3], Word(0, 0));
  EXPECT_EQ(help_.helpImage[2000], Word(0, 0));
  ASSERT_EQ(help_.savedScreen.size(), 2001u);
  EXPECT_EQ(help_.savedScreen[5], Word('x', 0x4F));
  EXPECT_EQ(help_.savedScreen[0], Word(' ', 0x07));
}

// The size must match exactly: a file that ends early, even by one of its 4007 bytes, is told
// apart from one that is too long or has a different header. Every failure leaves both buffers
// empty, and a good file loads afterwards into the same HelpScreen.
TEST_F(HelpPreparationTest, AFileThatIsNotTheImageIsALoadThatFailed) {
  const std::string image = ImageFile(std::string(4000, 'Z'));
  const struct {
    const char* what;
    std::string file;
    const char* text;
  } cases[] = {
      {"empty", "", "Input past end"},
      {"the header only", image.substr(0, 7), "Input past end"},
      {"one byte short", image.substr(0, 4006), "Input past end"},
      {"one byte more", image + "Z", "Disk media error"},
      {"another header", "HEADER!" + image.substr(7), "Disk media error"},
      {"another length", image.substr(0, 5) + "\xA0\x0E" + image.substr(7), "Disk media error"},
  };
  for (const auto& c : cases) {
    testing::WriteFile(dir_.Path("MX.HLP"), c.file);
    EXPECT_EQ(Prepare(), c.text) << c.what;
    EXPECT_TRUE(help_.helpImage.empty()) << c.what;
    EXPECT_TRUE(help_.savedScreen.empty()) << c.what;
  }
  testing::WriteFile(dir_.Path("MX.HLP"), image);
  EXPECT_EQ(Prepare(), "");
  EXPECT_EQ(help_.helpImage[2000], Word('Z', 'Z'));
}

TEST_F(HelpPreparationTest, MonochromeTurnsColouredCellsGrey) {
  testing::WriteFile(dir_.Path("MX.HLP"), ImageFile("A\x1E" "B\x70" "C\x9C" "D\x0F"));
  // The expected values keep the blink and intensity bits (0x88) of a coloured cell and make the
  // rest 0x07: 0x1E gives 0x08 + 0x07 = 0x0F, 0x9C gives 0x88 + 0x07 = 0x8F.
  console_.video.displayType = 1;
  EXPECT_EQ(Prepare(), "");
  EXPECT_EQ(help_.helpImage[1], Word('A', 0x0F));  // intensity kept
  EXPECT_EQ(help_.helpImage[2], Word('B', 0x70));  // reverse video unchanged
  EXPECT_EQ(help_.helpImage[3], Word('C', 0x8F));  // blink and intensity kept
  EXPECT_EQ(help_.helpImage[4], Word('D', 0x0F));
}

TEST_F(HelpPreparationTest, AnUnreadableFileGivesItsErrorText) {
  testing::WriteFile(dir_.Path("MX.HLP"), ImageFile(""));
  // The file exists, so it is found and the failure comes from reading it; the text must be that
  // of the error, not the one for a missing file.
  world_.fs.Fail(testing::FsCall::kRead, EACCES);
  EXPECT_EQ(Prepare(), "Access denied");
  EXPECT_TRUE(help_.helpImage.empty());
}

TEST_F(HelpPreparationTest, ShowHelpShowsTheImageUntilAKeyThenPutsTheScreenBack) {
  std::string cells;
  for (int i = 0; i < 2000; ++i) cells += std::string{static_cast<char>('a' + i % 26), '\x1F'};
  testing::WriteFile(dir_.Path("MX.HLP"), ImageFile(cells));
  ASSERT_EQ(Prepare(), "");
  std::vector<host::Cell> start(terminal_.Grid(), terminal_.Grid() + 2000);
  terminal_.PushKey('q');  // typed during the opening transition: discarded
  // The screen while ShowHelp waits for its key.
  std::vector<host::Cell> shownWhileWaiting;
  // Supplies the key only once ShowHelp waits, after copying the screen. If it never waited, the
  // copy would stay empty and the size check below would fail.
  terminal_.OnWait([&shownWhileWaiting](host::MemoryTerminal& t) {
    shownWhileWaiting.assign(t.Grid(), t.Grid() + 2000);
    t.PushKey(' ');
  });
  EXPECT_THROW(ShowHelp(console_, machine_, help_, nullptr), EndOfRun);
  ASSERT_EQ(shownWhileWaiting.size(), 2000u);
  EXPECT_EQ(host::RowText(terminal_, 1), std::string(80, ' '));
  EXPECT_EQ(shownWhileWaiting[0], (host::Cell{'a', 0x1F}));
  EXPECT_EQ(shownWhileWaiting[1999], (host::Cell{static_cast<uint8_t>('a' + 1999 % 26), 0x1F}));
  EXPECT_EQ(std::vector<host::Cell>(terminal_.Grid(), terminal_.Grid() + 2000), start);
  // Two keys: the early "q" that was thrown away and the space that ended the wait.
  EXPECT_EQ(terminal_.keysRead(), 2);
  EXPECT_TRUE(help_.helpImage.empty());
  EXPECT_TRUE(help_.savedScreen.empty());
}

TEST_F(HelpPreparationTest, WithoutADisplayShowHelpPrintsTheTextAndWaitsForNoKey) {
  // Row 1: a frame corner, "ab", blanks; row 2: NUL cells only; row 3: "x" then NULs and
  // blanks; rows 4 to 25: blank.
  std::string cells(4000, '\0');
  // Characters are the even bytes, so this makes every cell a blank and leaves the attributes 0.
  for (size_t i = 0; i < 2000; ++i) cells[2 * i] = ' ';
  for (size_t i = 80; i < 160; ++i) cells[2 * i] = '\0';
  cells[0] = '\xC9';
  cells[2] = 'a';
  cells[4] = 'b';
  cells[2 * 160] = 'x';
  // A NUL among the blanks behind the "x", since both kinds must be cut from the end of a row.
  cells[2 * 170] = '\0';
  testing::WriteFile(dir_.Path("MX.HLP"), ImageFile(cells));
  ASSERT_EQ(Prepare(), "");
  // The empty second row stays as a line because row 3 has text; the 22 blank rows after it are
  // dropped. The literal is split since "a" and "b" would be read as hex digits of the escape.
  EXPECT_EQ(HelpText(help_), "\xE2\x95\x94" "ab\n\nx\n");
  terminal_.SetVisible(false);
  std::ostringstream out;
  EXPECT_THROW(ShowHelp(console_, machine_, help_, &out), EndOfRun);
  EXPECT_EQ(out.str(), "\xE2\x95\x94" "ab\n\nx\n");
  EXPECT_EQ(terminal_.keysRead(), 0);
  EXPECT_TRUE(clock_.sleeps().empty());
  EXPECT_TRUE(help_.helpImage.empty());
}

}  // namespace
}  // namespace merlox
