#ifndef MERLOX_ENGINE_PROGRESS_PANEL_H_
#define MERLOX_ENGINE_PROGRESS_PANEL_H_

#include <cstdint>
#include <optional>
#include <string>

#include "dialogs/settings.h"
#include "screen/cell_text.h"
#include "screen/console.h"

namespace merlox {

// The states a file passes through on the disk panel, each shown as a 12-character word
// blinking at row 8, column 57.
enum class PanelState { kChecking, kSkipping, kExists, kSaving, kNoSave, kVerifying, kFailed };

// What the panel shows of one file.
struct PanelFile {
  std::string displayName;
  uint64_t size = 0;
  std::string dateText;  // 8 characters, from the file's directory record
  std::string timeText;  // 6 characters
  std::string attrText;
};

// The run's figures that stand on the panel with every file.
struct PanelTotals {
  int64_t estimatedDisks = 0;
  int64_t filesFound = 0;
  uint64_t totalBytes = 0;
};

// The copy run's screen: the main panel (rows 3 to 20, columns 6 to 74) with the current
// file's source and destination and the run's totals, and over its right part the disk
// panel (rows 7 to 16, columns 39 to 69) with the file's name, its state word and the
// disk-spanning figures. Every field keeps to its own cells: a name longer than its field
// is shortened in the middle, a path keeps its drive and its end (FitPath), and a field is
// blanked over its whole width before it is written, so nothing of a longer earlier text
// shows through. The destination path's field ends where the disk panel begins. A byte
// figure (size, total bytes, bytes used, free space) too wide for its 10 cells is shown in
// K, M, G or T; the label of a number is drawn again with every value, so a count wider
// than its field leaves nothing behind. Names and paths are shown as the display shows
// their characters (NameCells), and their fields count cells: a wide character takes two.
// The panel only writes cells; the copy run flushes. A figure or text that stands in its
// field already is not drawn again: a run of small files changes a few fields per file.
class ProgressPanel {
 public:
  ProgressPanel(Console& console, const ColorScheme& colors);

  // The main panel with its frame, title, labels and the two paths.
  void DrawMainPanel(const std::string& sourceDir, const std::string& destinationPath);
  // The two paths again, for the directory of the files that follow.
  void ShowPaths(const std::string& sourceDir, const std::string& destinationPath);
  // The disk panel, empty.
  void DrawDiskPanel();
  // The file's fields, the totals, the name on the disk panel and '{ Checking }'.
  void ShowFile(const PanelFile& file, const PanelTotals& totals);
  void ShowState(PanelState state);
  // '{ Copying  }' or '{  Moving  }' for the run's action word.
  void ShowActionState(const std::string& actionWord);
  // Disk No, File No, Bytes Used and Free Space.
  void ShowDiskFigures(int64_t diskNumber, int64_t fileIndex, uint64_t bytesUsed,
                       uint64_t freeSpace);
  // Free Space alone: the figure just measured for a file that does not fit, shown while
  // the run asks for room. kSpaceUntold (a medium that tells no size) leaves the
  // figure's cells blank after the label: no figure is better than a made-up one.
  void ShowFreeSpace(uint64_t freeSpace);
  // Clears the disk panel's status line and shows "  COMPLETED  " blinking.
  void ShowCompleted();

 private:
  // Blanks `width` cells from (row, col) and writes the cells, already fitted to them.
  void PrintField(const CellText& cells, int row, int col, int width, int attr);
  void PrintNumber(uint64_t value, const std::string& mask, int labelAttr, int numberAttr,
                   int row, int col);
  // A byte figure in the field of `mask` (which ends with its field), in the smallest
  // unit in which it fits the field's 10 cells (FitByteFigure).
  void PrintByteFigure(uint64_t bytes, const std::string& mask, int labelAttr, int numberAttr,
                       int row, int col);
  // A number of the main panel at column 21 of `row`, the row's label and blanks drawn
  // again first.
  void PrintMainNumber(uint64_t value, bool byteFigure, int row);

  // The figures that stand on the panel, each drawn again only when it changes; none
  // once its panel is drawn afresh.
  enum Figure {
    kSizeFigure,
    kTotalDisksFigure,
    kTotalFilesFigure,
    kTotalBytesFigure,
    kDiskNoFigure,
    kFileNoFigure,
    kBytesUsedFigure,
    kFreeSpaceFigure,
    kFigures
  };
  // Whether `value` is not what figure `figure` shows; it shows it from now on.
  bool Changes(Figure figure, uint64_t value);
  // Likewise for the texts of the file's date, time and attribute fields.
  bool Changes(std::optional<std::string>& shown, const std::string& text);
  void ForgetMainFields();
  void ForgetDiskFields();

  Console& console_;
  const ColorScheme& colors_;
  int diskPanelColor_;
  std::optional<uint64_t> shown_[kFigures];
  std::optional<std::string> shownDate_;
  std::optional<std::string> shownTime_;
  std::optional<std::string> shownAttr_;
};

}  // namespace merlox

#endif  // MERLOX_ENGINE_PROGRESS_PANEL_H_
