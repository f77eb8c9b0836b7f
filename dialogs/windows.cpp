#include "dialogs/windows.h"

#include <functional>
#include <utility>
#include <vector>

#include "dos/strings.h"
#include "screen/cell_text.h"
#include "screen/direct_output.h"
#include "screen/keyboard.h"
#include "screen/screen_save.h"
#include "screen/sound.h"

namespace merlox {
namespace {

constexpr int kBoxTop = 9;
constexpr int kBoxBottom = 13;
constexpr int kTextRow = 11;
constexpr int kPromptRow = 13;
constexpr int kCentringBase = 78;
constexpr int kAlertTune = 6;
const char kPromptWithEsc[] = " Press a key (Esc to abort) ";
const char kPlainPrompt[] = " Press a key ";

}  // namespace

int HalfRoundedEven(int n) {
  int half = n / 2;  // truncated toward zero
  int rest = n % 2;
  if (rest == 0) return half;
  // An exact half: go to the even neighbour.
  int other = rest > 0 ? half + 1 : half - 1;
  // `other` lies one step further from zero, so exactly one of the two is even: 51 gives 25 and
  // 26, hence 26; -3 gives -1 and -2, hence -2.
  return (half % 2 == 0) ? half : other;
}

void OpenWindow(Console& console, int top, int left, int bottom, int right, int attr,
                int style, const std::string& title, int fill, bool shadow, int shadowAttr) {
  DrawBox(console, top, left, bottom, right, style, attr);
  FillRect(console, top + 1, left + 1, bottom - 1, right - 1, attr, fill);
  if (!IsBlank(title)) {
    // The terms add up to left + right - title length. For columns 6 to 20 and 7 characters that
    // is 19, whose half rounds to 10, leaving three border cells on each side of the title.
    int column = HalfRoundedEven(2 * left + right - left - static_cast<int>(title.size()));
    PrintAt(console, title, top, column, attr);
  }
  if (shadow) DrawShadow(console, top, left, bottom, right, shadowAttr);
}

void DrawShadow(Console& console, int top, int left, int bottom, int right, int shadowAttr) {
  PaintRect(console, top + 1, right + 1, bottom + 1, right + 2, shadowAttr);
  PaintRect(console, bottom + 1, left + 1, bottom + 1, right + 2, shadowAttr);
}

void MarkNotDone(const Dialogs& dialogs) {
  if (dialogs.outcome != nullptr) dialogs.outcome->notDone = true;
}

bool StopOnError(const Dialogs& dialogs) {
  return dialogs.options != nullptr && dialogs.options->stopOnError;
}

namespace {

// Runs `tell` now, or behind the run's record while that is held back, so that what is
// told keeps the order of a run one file at a time.
void InOrder(Dialogs& dialogs, std::function<void()> tell) {
  if (dialogs.held != nullptr && dialogs.held->holding()) {
    dialogs.held->Add(std::move(tell));
    return;
  }
  tell();
}

}  // namespace

void ReportNotDone(Dialogs& dialogs, const std::string& line) {
  MarkNotDone(dialogs);
  dialogs.told.insert(line);
  host::Terminal* terminal = dialogs.console->terminal;
  InOrder(dialogs, [terminal, line] { terminal->ReportAtEnd(line); });
}

std::string ReportLine(const std::string& text, const std::string& about) {
  if (about.empty()) return text;
  // The padding of a box text (" Help file not found ") means nothing on a line.
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return about;
  const size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1) + " - " + about;
}

bool Told(const Dialogs& dialogs, const std::string& text, const std::string& about) {
  return dialogs.told.count(ReportLine(text, about)) != 0;
}

namespace {

// The box itself: the screen saved, the tune, the frame, the text and the prompt, one key,
// the screen put back.
void ShowBox(Dialogs& dialogs, const std::string& message, bool& abortFlag) {
  Console& console = *dialogs.console;
  const ColorScheme& colors = *dialogs.colors;
  host::Terminal& terminal = *console.terminal;
  int rows = terminal.Rows();
  int cols = terminal.Cols();
  std::vector<host::Cell> saved(static_cast<size_t>(RectCells(1, 1, rows, cols)));
  SaveRect(console, 1, 1, rows, cols, saved.data());
  PlayTune(console, kAlertTune);

  // A long file name in the text must not push the box off the screen; a name in it is
  // shown as on the panel, and the box is as wide as the cells it takes.
  const CellText text = FitMiddle(NameCells(console, message), kLongestMessage);
  int length = static_cast<int>(text.size());
  int a = HalfRoundedEven(kCentringBase - length);
  OpenWindow(console, kBoxTop, a - 1, kBoxBottom, a + length + 2, colors.alertColor,
             kFrameSingle, "", ' ', true, colors.shadowColor);
  PrintCellsAt(console, text, kTextRow, a + 1, colors.alertColor);

  std::string prompt = abortFlag ? kPromptWithEsc : kPlainPrompt;
  abortFlag = false;
  int promptLength = static_cast<int>(prompt.size());
  int column = HalfRoundedEven(2 * a + length + 1 - promptLength);
  PrintAt(console, prompt, kPromptRow, column, colors.alertColor + host::kBlinkBit);

  int key = WaitKey(console);
  abortFlag = key == kKeyEsc || StopOnError(dialogs);
  if (abortFlag) MarkNotDone(dialogs);
  RestoreRect(console, 1, 1, rows, cols, saved.data());
}

}  // namespace

void MessageBox(Dialogs& dialogs, const std::string& message, bool& abortFlag,
                const std::string& about) {
  // Everything before the box is told before it.
  if (dialogs.held != nullptr) dialogs.held->Release();
  const std::string line = ReportLine(message, about);
  dialogs.told.insert(line);
  dialogs.console->terminal->Report(line);
  ShowBox(dialogs, message, abortFlag);
}

void TellLine(Dialogs& dialogs, const std::string& line) {
  dialogs.told.insert(line);
  host::Terminal* terminal = dialogs.console->terminal;
  InOrder(dialogs, [terminal, line] { terminal->Report(line); });
}

void DisplayBox(Dialogs& dialogs, const std::string& text) {
  if (!dialogs.console->terminal->Visible()) return;
  if (dialogs.held != nullptr) dialogs.held->Release();
  bool abortFlag = false;
  ShowBox(dialogs, text, abortFlag);
}

}  // namespace merlox
