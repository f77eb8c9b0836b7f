#ifndef MERLOX_CONTROL_HELP_SCREEN_H_
#define MERLOX_CONTROL_HELP_SCREEN_H_

#include <ostream>
#include <string>
#include <vector>

#include "control/machine_values.h"
#include "dos/dos.h"
#include "screen/console.h"

namespace merlox {

// The name of the help file, looked for in the program's directory.
constexpr char kHelpFileName[] = "MX.HLP";
constexpr char kHelpFileNotFound[] = " Help file not found ";

// The two buffers of the help screen. Both hold C + 1 cells, C = screenRows x screenCols.
struct HelpScreen {
  std::vector<host::Cell> helpImage;    // the image from index 1, rows of 80 cells
  std::vector<host::Cell> savedScreen;  // the start screen from index 0
  void Free() {
    helpImage = {};
    savedScreen = {};
  }
};

// Where the help file is looked for, as host paths, in this order: beside the program
// (programDir + "/MX.HLP"), then where an installation keeps it, programDir's parent +
// "/share/merlox/" (bin/ and share/merlox/ side by side under one prefix). A program in
// the root directory has only the first. The program's own files are found so whatever
// the drive map holds.
std::vector<std::string> HelpFileCandidates(const std::string& programDir);

// Loads the first of HelpFileCandidates that exists behind its 7-byte header into
// helpImage from index 1 (the file's cells are code page 437 characters with their
// attributes, two bytes each; cells it does not reach stay blank on black, bytes beyond
// the buffer are not read), converts it on a monochrome display, and saves the whole
// screen into savedScreen.
// Returns "" when ready; otherwise the text to show (" Help file not found ", or the
// error text of the failed load) with both buffers freed.
std::string PrepareHelp(Console& console, Dos& dos, const MachineValues& machine,
                        const std::string& programDir, HelpScreen& help);

// The old image splits down the middle and slides out to both sides, uncovering the new
// one from the centre, pauses of 40 down to 2 units (819 in all). Images are rows of 80
// cells from the given first index.
void OpenTransition(Console& console, MachineValues& machine, const host::Cell* oldImage,
                    int oldFirst, const host::Cell* newImage, int newFirst);
// The image's halves slide in from both edges and meet in the middle, pauses of 1 up to
// 39 units (780 in all).
void CloseTransition(Console& console, MachineValues& machine, const host::Cell* image,
                     int first);

// The help image as plain text: each row of 80 cells as UTF-8 glyphs of code page 437,
// its trailing blanks cut, ending in "\n"; blank rows at the end are left out.
std::string HelpText(const HelpScreen& help);

// Brings the help screen in, waits for a key, takes it away (the start screen is shown
// again), frees both buffers and ends the run as one that did what was asked
// (EndRunComplete). When nothing is drawn (no terminal on standard output), the help's
// text goes to `textOut` instead and the run ends without waiting for a key.
[[noreturn]] void ShowHelp(Console& console, MachineValues& machine, HelpScreen& help,
                           std::ostream* textOut);

}  // namespace merlox

#endif  // MERLOX_CONTROL_HELP_SCREEN_H_
