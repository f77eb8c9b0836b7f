#include "screen/keyboard.h"

#include "host/ascii.h"
#include "screen/cells.h"

namespace merlox {

int WaitKey(Console& console) {
  host::Terminal& terminal = *console.terminal;
  while (terminal.KeyWaiting()) terminal.ReadKey();
  terminal.Flush(true);
  return terminal.ReadKey();
}

void AskYesNo(Console& console, std::string& answer, const std::string& prompt, int& key,
              int promptAttr, int answerAttr, int row, int col) {
  host::Terminal& terminal = *console.terminal;
  const bool cursorWasVisible = terminal.CursorVisible();
  long index = CellIndex(console, row, col);
  for (unsigned char ch : prompt) WriteCell(console, index++, ch, promptAttr);

  // The cursor goes to the cell after the prompt, on the same row or, past the last
  // column, on the next one, as the cells run.
  const int cols = terminal.Cols();
  const int cursorRow = static_cast<int>(index / cols) + 1;
  const int cursorCol = static_cast<int>(index % cols) + 1;
  if (!answer.empty()) WriteCell(console, index, static_cast<unsigned char>(answer[0]), answerAttr);
  terminal.SetCursor(true, cursorRow, cursorCol);
  terminal.Flush(true);

  int code = terminal.ReadKey();
  if (code >= 'a' && code <= 'z') code = host::AsciiUpper(static_cast<char>(code));
  if ((code == 'Y' || code == 'N') && !answer.empty()) answer[0] = static_cast<char>(code);
  key = code;

  if (!answer.empty()) WriteCell(console, index, static_cast<unsigned char>(answer[0]), promptAttr);
  terminal.SetCursor(cursorWasVisible, cursorRow, cursorCol);
}

}  // namespace merlox
