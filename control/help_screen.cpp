#include "control/help_screen.h"

#include "dialogs/end_run.h"
#include "dos/file_load.h"
#include "dos/file_queries.h"
#include "screen/keyboard.h"
#include "screen/screen_save.h"
#include "screen/sound.h"
#include "screen/video.h"

namespace merlox {
namespace {

// Images are read as rows of 80 cells, whatever the screen's width.
constexpr int kImageWidth = 80;

// Draws screen columns left to right of every row from the image's columns from
// `imageLeft` on.
void DrawColumns(Console& console, const MachineValues& machine, int left, int right,
                 const CellWord* image, int first, int imageLeft) {
  if (right < left) return;
  PutRect(console, 1, left, machine.screenRows, right, kImageWidth,
          image + first + imageLeft - 1);
}

void EnsureCalibrated(Console& console, MachineValues& machine) {
  if (machine.delayCalibration == 0) machine.delayCalibration = CalibrateDelay(console);
}

}  // namespace

std::string PrepareHelp(Console& console, Dos& dos, const MachineValues& machine,
                        const std::string& programDir, HelpScreen& help) {
  const std::string name = programDir + kHelpFileName;
  if (!FileExists(dos, name)) return kHelpFileNotFound;
  const int cells = RectCells(1, 1, machine.screenRows, machine.screenCols);
  help.helpImage.assign(cells + 1, 0);
  LoadFile(dos, name, &help.helpImage[1], cells * sizeof(CellWord));
  if (dos.error->ErrorFlag()) {
    help.Free();
    return ErrorText(dos.error->ErrorNumber());
  }
  if (IsMonochrome(DisplayType(console))) {
    // A monochrome adapter always has 25 rows of 80 columns.
    MonoCells(&help.helpImage[1], std::min(2000, cells));
  }
  help.savedScreen.assign(cells + 1, 0);
  SaveRect(console, 1, 1, machine.screenRows, machine.screenCols, help.savedScreen.data());
  return "";
}

void OpenTransition(Console& console, MachineValues& machine, const CellWord* oldImage,
                    int oldFirst, const CellWord* newImage, int newFirst) {
  EnsureCalibrated(console, machine);
  for (int s = 40; s >= 2; --s) {
    Pause(console, s, machine.delayCalibration);
    DrawColumns(console, machine, 1, s - 1, oldImage, oldFirst, 42 - s);
    DrawColumns(console, machine, 82 - s, 80, oldImage, oldFirst, 41);
    DrawColumns(console, machine, s, 81 - s, newImage, newFirst, s);
  }
  DrawColumns(console, machine, 1, 80, newImage, newFirst, 1);
}

void CloseTransition(Console& console, MachineValues& machine, const CellWord* image,
                     int first) {
  EnsureCalibrated(console, machine);
  for (int s = 1; s <= 39; ++s) {
    DrawColumns(console, machine, 1, s, image, first, 41 - s);
    DrawColumns(console, machine, 81 - s, 80, image, first, 41);
    Pause(console, s, machine.delayCalibration);
  }
  DrawColumns(console, machine, 1, 80, image, first, 1);
}

void ShowHelp(Console& console, MachineValues& machine, HelpScreen& help) {
  OpenTransition(console, machine, help.savedScreen.data(), 0, help.helpImage.data(), 1);
  WaitKey(console);
  CloseTransition(console, machine, help.savedScreen.data(), 0);
  help.Free();
  EndRunComplete();
}

}  // namespace merlox
