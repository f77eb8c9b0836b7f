/*
 * Writes a copy run's paths, file fields, totals and state words into fixed cells of two
 * overlapping windows. The main panel has to be drawn before the disk panel that covers part of
 * it; ShowFile then begins a file, and the state and figure methods update it until ShowCompleted
 * takes over the status line. Numbers, date, time and attributes go through Changes, which
 * compares them with a record of what was last drawn, while paths, names and the status line are
 * written on every call. Opening a window wipes its cells, so each Draw method also clears its
 * part of that record.
 */
#include "engine/progress_panel.h"

#include "dialogs/windows.h"
#include "dos/disk_queries.h"
#include "engine/field_text.h"
#include "screen/cell_text.h"
#include "screen/direct_output.h"
#include "screen/number_picture.h"
#include "screen/video.h"

namespace merlox {
namespace {

// The title on the main panel's top frame: the product title in a band of this width.
constexpr size_t kMainTitleWidth = 48;
constexpr char kNumberMask[] = "#########,";
// Must equal the length of kNumberMask and of the number part that ends each disk panel mask,
// since ShowFreeSpace subtracts it from a mask to find the label.
constexpr size_t kNumberWidth = 10;
// The first cell inside the main panel's left frame.
constexpr int kInsideCol = 7;

// Field geometry. The values start at column 21; the file fields and the destination path
// end where the disk panel begins (column 39), the source path before the main panel's
// right frame (column 74). The disk panel's name field is its whole 28-cell status line,
// of which the name's text keeps to the cells left of the state word (column 57) with one
// blank between them.
constexpr int kValueCol = 21;
// The disk panel's left and right frames.
constexpr int kDiskPanelCol = 39;
constexpr int kDiskPanelRight = 69;
// 18 cells, columns 21 to 38, so a full field stops just short of the frame at column 39.
constexpr int kFileFieldWidth = kDiskPanelCol - kValueCol;
constexpr int kSourcePathWidth = 53;
constexpr int kDestinationPathWidth = kDiskPanelCol - kValueCol;
constexpr int kAttrFieldWidth = 4;
constexpr int kStatusRow = 8;
constexpr int kStatusCol = 41;
constexpr int kStatusWidth = 28;
// Columns 41 to 55; column 56 stays blank and the 12-cell state word fills 57 to 68, up to the
// frame at 69.
constexpr int kStatusNameWidth = 15;
constexpr int kStateCol = 57;
constexpr int kCompletedCol = 48;

struct Label {
  int row;
  int col;
  const char* text;
};

// PrintMainNumber looks labels up here by row, so a row that shows a number needs its entry to get
// the label back after blanking.
static const Label kMainLabels[] = {
    {5, 8, "Source"},        {6, 10, "Path     :"},   {7, 10, "File     :"},
    {8, 10, "Size     :"},   {9, 10, "Date/Time:"},   {10, 10, "Attribute:"},
    {12, 8, "Destination"},  {13, 10, "Path     :"},  {14, 10, "File     :"},
    {16, 8, "Total Disks:"}, {17, 8, "Total Files:"}, {18, 8, "Total Bytes:"},
};

struct StateWord {
  PanelState state;
  const char* text;
};

static const StateWord kStateWords[] = {
    {PanelState::kChecking, "{ Checking }"},  {PanelState::kSkipping, "{ Skipping }"},
    {PanelState::kExists, "{  Exists  }"},    {PanelState::kSaving, "{  Saving  }"},
    {PanelState::kNoSave, "{ No Save  }"},    {PanelState::kVerifying, "{ Verifying}"},
    {PanelState::kFailed, "{  Failed! }"},
};

std::string MainTitle() {
  std::string title = std::string(" ") + kProductTitle;
  // Pads a shorter title with blanks, which replace the frame line across the whole band, and
  // would cut a longer one.
  title.resize(kMainTitleWidth, ' ');
  return title;
}

}  // namespace

// Both references are kept, so the console and the colour scheme must outlive the panel.
ProgressPanel::ProgressPanel(Console& console, const ColorScheme& colors)
    : console_(console), colors_(colors), diskPanelColor_(MakeAttr(15, 5)) {}

// The window covers the disk panel's area too, so DrawDiskPanel has to follow before any disk
// figure is shown; only that call clears the disk figures' record.
void ProgressPanel::DrawMainPanel(const std::string& sourceDir,
                                  const std::string& destinationPath) {
  OpenWindow(console_, 3, 6, 20, 74, colors_.windowColor, kFrameSingle, MainTitle(), ' ',
             true, colors_.shadowColor);
  ForgetMainFields();
  for (const Label& label : kMainLabels) {
    PrintAt(console_, label.text, label.row, label.col, colors_.labelColor);
  }
  ShowPaths(sourceDir, destinationPath);
}

void ProgressPanel::ShowPaths(const std::string& sourceDir, const std::string& destinationPath) {
  // A path keeps its end, where two paths differ; its field ends before the disk panel.
  PrintField(FitPath(NameCells(console_, sourceDir), kSourcePathWidth), 6, kValueCol,
             kSourcePathWidth, colors_.windowColor);
  PrintField(FitPath(NameCells(console_, destinationPath), kDestinationPathWidth), 13,
             kValueCol, kDestinationPathWidth, colors_.windowColor);
}

void ProgressPanel::DrawDiskPanel() {
  OpenWindow(console_, 7, kDiskPanelCol, 16, kDiskPanelRight, diskPanelColor_, kFrameSingle,
             "", ' ', true, colors_.shadowColor);
  ForgetDiskFields();
}

void ProgressPanel::ForgetMainFields() {
  for (Figure figure : {kSizeFigure, kTotalDisksFigure, kTotalFilesFigure, kTotalBytesFigure}) {
    shown_[figure].reset();
  }
  shownDate_.reset();
  shownTime_.reset();
  shownAttr_.reset();
}

void ProgressPanel::ForgetDiskFields() {
  for (Figure figure : {kDiskNoFigure, kFileNoFigure, kBytesUsedFigure, kFreeSpaceFigure}) {
    shown_[figure].reset();
  }
}

// Records the value at once, so a caller that gets true must draw it. A cleared entry equals no
// value, which is why even 0 is drawn on a fresh panel.
bool ProgressPanel::Changes(Figure figure, uint64_t value) {
  if (shown_[figure] == value) return false;
  shown_[figure] = value;
  return true;
}

bool ProgressPanel::Changes(std::optional<std::string>& shown, const std::string& text) {
  // A cleared entry differs from an empty text, so a file without attributes still gets its field
  // written once.
  if (shown == text) return false;
  shown = text;
  return true;
}

void ProgressPanel::ShowFile(const PanelFile& file, const PanelTotals& totals) {
  const int window = colors_.windowColor;
  const CellText name = NameCells(console_, file.displayName);
  // The name is shortened separately for each field, to 18 cells here and to 15 on the status
  // line, so the two may be cut at different places.
  const CellText fileField = FitMiddle(name, kFileFieldWidth);
  PrintField(fileField, 7, kValueCol, kFileFieldWidth, window);
  if (Changes(kSizeFigure, file.size)) PrintMainNumber(file.size, true, 8);
  if (Changes(shownDate_, file.dateText)) PrintAt(console_, file.dateText, 9, kValueCol, window);
  // The date fills columns 21 to 28 and this text 29 to 37. Neither field is blanked first, so
  // both rely on the fixed lengths of 8 and 6 characters.
  if (Changes(shownTime_, file.timeText)) PrintAt(console_, " / " + file.timeText, 9, 29, window);
  if (Changes(shownAttr_, file.attrText)) {
    PrintField(FitMiddle(Cp437Cells(file.attrText), kAttrFieldWidth), 10, kValueCol,
               kAttrFieldWidth, window);
  }
  PrintField(fileField, 14, kValueCol, kFileFieldWidth, window);
  const uint64_t disks = static_cast<uint64_t>(totals.estimatedDisks);
  const uint64_t files = static_cast<uint64_t>(totals.filesFound);
  if (Changes(kTotalDisksFigure, disks)) PrintMainNumber(disks, false, 16);
  if (Changes(kTotalFilesFigure, files)) PrintMainNumber(files, false, 17);
  if (Changes(kTotalBytesFigure, totals.totalBytes)) PrintMainNumber(totals.totalBytes, true, 18);
  // Not subject to Changes: the state words and ShowCompleted write over this line without
  // recording it, so each file starts it anew.
  PrintAt(console_, std::string(kStatusWidth, ' '), kStatusRow, kStatusCol,
          colors_.highlightColor);
  PrintCellsAt(console_, FitMiddle(name, kStatusNameWidth), kStatusRow, kStatusCol,
               colors_.highlightColor);
  ShowState(PanelState::kChecking);
}

void ProgressPanel::ShowState(PanelState state) {
  for (const StateWord& word : kStateWords) {
    if (word.state == state) {
      // Adding the bit works as long as highlightColor does not already have it set: 0x5E + 0x80
      // gives 0xDE.
      PrintAt(console_, word.text, kStatusRow, kStateCol,
              colors_.highlightColor + host::kBlinkBit);
    }
  }
}

// The word must come padded to 8 characters, such as "Copying ", to make the 12 cells of a state
// word; a shorter one would leave the end of the previous word standing.
void ProgressPanel::ShowActionState(const std::string& actionWord) {
  PrintAt(console_, "{ " + actionWord + " }", kStatusRow, kStateCol,
          colors_.highlightColor + host::kBlinkBit);
}

// Disk and file numbers are counts and never take a unit, whereas the two byte figures may.
void ProgressPanel::ShowDiskFigures(int64_t diskNumber, int64_t fileIndex, uint64_t bytesUsed,
                                    uint64_t freeSpace) {
  const int label = colors_.altLabelColor;
  const int digits = colors_.highlightColor;
  if (Changes(kDiskNoFigure, static_cast<uint64_t>(diskNumber))) {
    PrintNumber(static_cast<uint64_t>(diskNumber), "Disk No    :   #########,", label, digits,
                10, 42);
  }
  if (Changes(kFileNoFigure, static_cast<uint64_t>(fileIndex))) {
    PrintNumber(static_cast<uint64_t>(fileIndex), "File No    :   #########,", label, digits,
                11, 42);
  }
  if (Changes(kBytesUsedFigure, bytesUsed)) {
    PrintByteFigure(bytesUsed, "Bytes Used :   #########,", label, digits, 13, 42);
  }
  ShowFreeSpace(freeSpace);
}

void ProgressPanel::ShowFreeSpace(uint64_t freeSpace) {
  static const char kMask[] = "Free Space :   #########,";
  if (!Changes(kFreeSpaceFigure, freeSpace)) return;
  if (freeSpace != kSpaceUntold) {
    PrintByteFigure(freeSpace, kMask, colors_.altLabelColor, colors_.highlightColor, 14, 42);
    return;
  }
  // The mask's 25 characters less the 10 of its number leave a 15-cell label, so the blanks cover
  // columns 57 to 66, where an earlier figure may stand.
  const std::string label(kMask, sizeof kMask - 1 - kNumberWidth);
  PrintAt(console_, label, 14, 42, colors_.altLabelColor);
  PrintAt(console_, std::string(kNumberWidth, ' '), 14, 42 + static_cast<int>(label.size()),
          colors_.highlightColor);
}

void ProgressPanel::ShowCompleted() {
  PrintAt(console_, std::string(kStatusWidth, ' '), kStatusRow, kStatusCol,
          colors_.highlightColor);
  PrintAt(console_, "  COMPLETED  ", kStatusRow, kCompletedCol,
          colors_.highlightColor + host::kBlinkBit);
}

void ProgressPanel::PrintField(const CellText& cells, int row, int col, int width, int attr) {
  PrintAt(console_, std::string(width, ' '), row, col, attr);
  PrintCellsAt(console_, cells, row, col, attr);
}

void ProgressPanel::PrintMainNumber(uint64_t value, bool byteFigure, int row) {
  // A number wider than its field ran left over the row's label: the label and the blanks
  // around it are put back before every value, so the next one shows no trace of it.
  const int window = colors_.windowColor;
  // Clears columns 7 to 20 and spares the frame at column 6. For example, 123,456,789,012,345
  // takes 19 cells ending at column 30, so it starts at column 12, inside "Total Files:".
  PrintAt(console_, std::string(kValueCol - kInsideCol, ' '), row, kInsideCol, window);
  for (const Label& label : kMainLabels) {
    if (label.row == row) PrintAt(console_, label.text, row, label.col, colors_.labelColor);
  }
  if (byteFigure) {
    PrintByteFigure(value, kNumberMask, window, window, row, kValueCol);
  } else {
    PrintNumber(value, kNumberMask, window, window, row, kValueCol);
  }
}

void ProgressPanel::PrintByteFigure(uint64_t bytes, const std::string& mask, int labelAttr,
                                    int numberAttr, int row, int col) {
  // An empty unit means that the plain number fits, as 1,234,567 does.
  const ByteFigure figure = FitByteFigure(bytes, kNumberWidth);
  if (figure.unit.empty()) {
    PrintNumber(bytes, mask, labelAttr, numberAttr, row, col);
    return;
  }
  // The field gives up its last cell to the unit's letter.
  std::string narrower = mask;
  // Taking out one '#' ends the number a cell earlier and leaves any label in the mask in place:
  // 1,073,741,824 bytes become 1,048,576 in nine cells, followed by K.
  narrower.erase(narrower.rfind('#'), 1);
  PrintNumber(figure.value, narrower, labelAttr, numberAttr, row, col);
  // The size includes the label: a 25-character disk panel mask is now 24 long, which puts the
  // letter at column 42 + 24 = 66, the field's last cell.
  PrintAt(console_, figure.unit, row, col + static_cast<int>(narrower.size()), numberAttr);
}

void ProgressPanel::PrintNumber(uint64_t value, const std::string& mask, int labelAttr,
                                int numberAttr, int row, int col) {
  PrintNumberAt(console_, NumberText(static_cast<int64_t>(value)), mask, labelAttr, numberAttr,
                0, row, col);
}

}  // namespace merlox
