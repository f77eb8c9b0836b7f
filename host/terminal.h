#ifndef MERLOX_HOST_TERMINAL_H_
#define MERLOX_HOST_TERMINAL_H_

#include <cstdint>
#include <functional>
#include <string>

#include "host/key_codes.h"

namespace merlox::host {

// The attribute bit that makes a cell blink.
constexpr int kBlinkBit = 0x80;

// The character of the cell right of a wide character (CJK, most emoji), which takes both
// cells: it has nothing of its own to show. It is no Unicode code point.
constexpr char32_t kWideTail = 0x110000;

// One cell of the program's screen memory: the character it shows and a PC attribute
// (foreground bits 0-3, background bits 4-6, blink bit 7). The character is a Unicode code
// point: the program's own code page 437 text is kept as the characters of its glyphs
// (C4h is U+2500, 01h U+263A, 00h U+0000, which shows as a blank), a host name as its own
// characters, and a wide character fills its cell and the next, which holds kWideTail.
// Four bytes without padding, so that rows of cells are compared as bytes.
struct Cell {
  constexpr Cell() : ch(U' '), attr(0x07) {}
  constexpr Cell(char32_t character, int attribute)
      : ch(character & 0xFFFFFF), attr(static_cast<uint8_t>(attribute)) {}
  uint32_t ch : 24;  // every code point and kWideTail fit
  uint32_t attr : 8;
  bool operator==(const Cell& o) const { return ch == o.ch && attr == o.attr; }
  bool operator!=(const Cell& o) const { return !(*this == o); }
};

// The characters of consecutive cells of one text, a wide character followed by
// kWideTail: a text's length is the cells it takes.
using CellText = std::u32string;

// The screen memory, the key source and the cursor of the program's display.
// Abstract so that tests can read the grid cell by cell and script keys; the real
// implementation is AnsiTerminal (a terminal over termios), the test double
// MemoryTerminal.
class Terminal {
 public:
  virtual ~Terminal() = default;

  virtual int Rows() const = 0;  // 25
  virtual int Cols() const = 0;  // 80
  // Rows() x Cols() cells, row after row. Drawing changes cells only; Flush shows them.
  virtual Cell* Grid() = 0;
  // Brings the changed cells to the display: at once when `force`, otherwise at most
  // about every 30 ms. The screen services force a flush before every wait.
  virtual void Flush(bool force) = 0;
  // A step that draws its cells afresh right before each flush that shows the grid (one
  // that the flush limit let through), so that a line whose figures change with every file
  // is drawn as often as it can be seen, not once per file; none (an empty step) to stop.
  // It runs on the thread that flushes and must not flush.
  virtual void SetBeforeFlush(std::function<void()> step) = 0;
  // True when the display has fewer than 8 colours or NO_COLOR is set to a non-empty
  // value: the program then uses its monochrome scheme.
  virtual bool Monochrome() const = 0;
  // True when the display shows UTF-8 (the locale names it): a host name's characters
  // are then shown as themselves, in one cell each or two for a wide one.
  virtual bool Utf8() const = 0;
  // False when nothing is drawn (standard output is not a terminal): message texts then
  // go to Report instead.
  virtual bool Visible() const = 0;
  // Shows or hides the cursor; when shown, it is an underline at (row, col), from 1.
  virtual void SetCursor(bool visible, int row, int col) = 0;
  // Whether the cursor is shown now, so that an operation can put it back as it was.
  virtual bool CursorVisible() const = 0;

  // True when a key is waiting to be read.
  virtual bool KeyWaiting() = 0;
  // Waits for one key and returns its key code: the character code, or minus the PC
  // scan code for keys without one. After the end of a non-terminal input, Esc (27).
  virtual int ReadKey() = 0;

  // A line for standard error, "merlox: " + text with its control bytes in caret
  // notation: what a message box says, or a failure told without a box. Without a
  // display it is written at once. While the display is shown it is kept instead, and
  // written once the display has ended (Restore), before the ReportAtEnd lines, when the
  // run asks for it (TellReportsAtEnd): so a run at a terminal can leave on standard error
  // the lines that the same run without one writes, in the same order.
  virtual void Report(const std::string& text) = 0;
  // Asks Restore to write the lines that Report kept while the display was shown: the run
  // left something undone, and the terminal's scrollback keeps what it was.
  virtual void TellReportsAtEnd() = 0;

  // A line for standard error once the display has ended (Restore), after the final grid:
  // "merlox: " + text, its control bytes in caret notation. Lines keep their order.
  virtual void ReportAtEnd(const std::string& text) = 0;

  // The line that SIGINT or SIGTERM leaves on standard error, "merlox: " + text (control
  // bytes in caret notation), after the screen as it stood has been printed into the
  // normal screen; "" for none. Kept until the next call or the end of the display.
  virtual void SetStopLine(const std::string& text) = 0;

  // Ends the display and puts the terminal back as it was. With `keepGrid` the final
  // grid is printed into the normal screen and the cursor shown on the line below it,
  // unless the grid is blank (spaces on black): then the user's screen is left as it was.
  // Then standard error gets the kept Report lines (when asked for) and the ReportAtEnd
  // lines, in their order.
  virtual void Restore(bool keepGrid) = 0;
};

// The speaker: tones of a frequency where the host has a speaker the user may write;
// otherwise the terminal bell, or nothing at all without a terminal.
class Speaker {
 public:
  virtual ~Speaker() = default;
  virtual void Tone(int hz) = 0;
  virtual void Silence() = 0;
  // True when Tone is heard; then a tune's notes take their time. Otherwise a tune is one
  // Bell and takes no time.
  virtual bool HasTones() const = 0;
  // Rings the terminal bell; does nothing without a terminal.
  virtual void Bell() = 0;
};

// Real timed waits. Abstract so that tests record waits instead of sleeping.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual void Sleep(double milliseconds) = 0;
  // Milliseconds on a steady scale: the clock tick counter changes whenever this passes a
  // whole multiple of a tick.
  virtual double Now() const = 0;
};

}  // namespace merlox::host

#endif  // MERLOX_HOST_TERMINAL_H_
