#ifndef MERLOX_DIALOGS_WINDOWS_H_
#define MERLOX_DIALOGS_WINDOWS_H_

#include <set>
#include <string>

#include "dialogs/end_run.h"
#include "dialogs/held_output.h"
#include "dialogs/settings.h"
#include "screen/console.h"

namespace merlox {

// What the dialogs work over: the console and the colour roles. `options` are the run's
// option settings, handed over once the option pass has run; their stopOnError makes
// every message box answer abort (before the pass it is off, as the option is).
// `outcome` is the run's, marked by every part of the run that leaves something undone.
struct Dialogs {
  Console* console;
  const ColorScheme* colors;
  const OptionSettings* options = nullptr;
  RunOutcome* outcome = nullptr;  // the program run's; none in tests that do not ask
  // What the run's failures have been told so far, each as its line (ReportLine): every
  // message box notes its own here, drawn or not, and so does every line told without a
  // box (TellLine) or left for the end of the run (ReportNotDone). The end of the run
  // asks it (Told), so that each failure is told once.
  std::set<std::string> told = {};
  // While the copy run holds its record back (a group of moves waiting for its flush),
  // the log and ReportNotDone queue their output here; none when nothing is ever held.
  HeldOutput* held = nullptr;
};

// True when every message box answers abort: the option settings ask for it.
bool StopOnError(const Dialogs& dialogs);

// Marks the run as one that left something undone (exit status 1). Called where the
// failure is met: a file not copied, a verification, backup, deletion, log or printer
// write that failed, a file or directory that could not be examined.
void MarkNotDone(const Dialogs& dialogs);
// Marks the run as not done and leaves `line` for standard error at the end of the run,
// with or without a terminal (Terminal::ReportAtEnd): for a cause of status 1 that shows
// no box of its own ("Source kept, not deleted - Access denied - C:\X\R.TXT").
void ReportNotDone(Dialogs& dialogs, const std::string& line);

// Half of `n`, rounded to the nearest integer with an exact half going to the even
// neighbour (45 gives 22, 51 gives 26): the centring rule of every window.
int HalfRoundedEven(int n);

// The longest message text a box shows: with 74 cells the box and its shadow fill the 80
// columns.
constexpr int kLongestMessage = 74;
// The line a message gives on standard error: the text, and with `about` (the path it is
// about, for a text that names no file) its padding cut and " - " + about after it.
std::string ReportLine(const std::string& text, const std::string& about);

// Draws a framed window: frame in `style`, inside filled with `fill`, a title that is not
// blank centred in the top border, and the shadow when `shadow`.
void OpenWindow(Console& console, int top, int left, int bottom, int right, int attr,
                int style, const std::string& title, int fill, bool shadow, int shadowAttr);
// The shadow: two columns right of the window (rows top+1 to bottom+1) and one row below
// it (columns left+1 to right+2), attributes only.
void DrawShadow(Console& console, int top, int left, int bottom, int right, int shadowAttr);
// Shows the text in a box centred on the screen with tune 6, waits for one key and puts
// the screen back. `abortFlag` true on entry offers Esc; on return it is true when Esc
// was pressed or stopOnError is on. The text is shown as the display shows its names'
// characters (NameCells) and measured in cells; one longer than 74 cells is shortened in
// the middle so the box stays on the screen. An answer of abort marks the run as not done.
// The box's line for standard error is the text, followed by " - " and `about` when the
// text names no file itself (the path the message is about): Terminal::Report writes it
// at once when nothing is drawn, and keeps it for after the run at a terminal. Either way
// the box notes what it told (Dialogs::told).
void MessageBox(Dialogs& dialogs, const std::string& text, bool& abortFlag,
                const std::string& about = "");

// Tells `line` as a message box tells its line, without the box: on standard error at
// once when nothing is drawn, after the run at a terminal (Terminal::Report), behind the
// run's record while that is held back, and noted as told. For a failure that the run
// counts and lists after it instead of waiting for a key at it.
void TellLine(Dialogs& dialogs, const std::string& line);

// A message box at a display only, for a text that is no line of standard error (what it
// sums up is told there line by line): without a display nothing is drawn, waited for or
// told. Its answer changes nothing but the run's outcome, as a box's abort does.
void DisplayBox(Dialogs& dialogs, const std::string& text);

// True when a message box (or a line left for standard error) has told this text about
// `about` already, at a terminal or not: a failure that a step showed and left for the
// run to report is told once.
bool Told(const Dialogs& dialogs, const std::string& text, const std::string& about);

}  // namespace merlox

#endif  // MERLOX_DIALOGS_WINDOWS_H_
