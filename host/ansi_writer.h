#ifndef MERLOX_HOST_ANSI_WRITER_H_
#define MERLOX_HOST_ANSI_WRITER_H_

#include <string>
#include <vector>

#include "host/terminal.h"

namespace merlox::host {

// How cells become bytes for the terminal.
struct WriterStyle {
  bool utf8 = true;         // glyphs in UTF-8; otherwise ASCII look-alikes
  bool monochrome = false;  // attributes as bold, reverse and blink instead of colours
};

// The one place that writes escape sequences for the screen. It remembers what the
// terminal shows (cells, cursor, current SGR) and renders a grid as the bytes of cursor
// moves, SGR changes and glyphs for the cells that differ. Pure: it builds a string and
// never touches a file, so it is measured and tested without a terminal.
// Each cell shows its character in UTF-8, or its ASCII look-alike without UTF-8; a wide
// character with kWideTail beside it is one glyph over both cells. Nothing it writes for
// a cell is a control: a character of no width is "?", and a half of a wide character
// that lost its other half (a window drawn over it) is a blank. After a glyph that a
// terminal may draw at another width (ambiguous East Asian width, wide) the cursor is
// placed again, so every later cell stays in its column.
class ScreenWriter {
 public:
  ScreenWriter(int rows, int cols, WriterStyle style);

  // The terminal's own size; cells beyond it are not drawn.
  void SetViewport(int rows, int cols);
  // The terminal's content is unknown (start, resize): the next Render repaints all.
  void Invalidate();
  // Appends to `out` the bytes that make the terminal show `grid` (rows x cols cells)
  // and the cursor: hidden, or an underline at (cursorRow, cursorCol) from 1.
  void Render(const Cell* grid, bool cursorVisible, int cursorRow, int cursorCol,
              std::string& out);

  // The SGR sequence that selects a PC attribute: reset, blink (bit 7), foreground
  // (bits 0-3: 30-37, bright 90-97) and background (bits 4-6: 40-47), PC colour order
  // translated (PC 1 blue is ANSI 4).
  static void AppendSgr(int attr, const WriterStyle& style, std::string& out);
  // The grid as lines for the normal screen: each row without its trailing plain blanks,
  // colours reset before each line end, a line end after the last row. Only the first
  // `viewRows` rows and `viewCols` columns are written (the terminal's size): a smaller
  // terminal gets the part that fits, clipped, never wrapped.
  static void AppendPlainGrid(const Cell* grid, int rows, int cols, int viewRows, int viewCols,
                              const WriterStyle& style, std::string& out);

  // The viewport: the part of the grid that the terminal shows.
  int viewRows() const { return viewRows_; }
  int viewCols() const { return viewCols_; }

 private:
  void MoveTo(int row, int col, std::string& out);
  void SetAttr(int attr, std::string& out);
  // Draws one cell at (row, col), from 0, as it shows alone.
  void PutCell(int row, int col, const Cell& cell, std::string& out);
  // Draws the `span` cells from (row, col): a wide character over both, or each alone.
  void PutUnit(int row, int col, const Cell* unit, int span, std::string& out);
  // PutUnit for the cells from `col` of a row of the grid, writing a short gap of
  // unchanged cells before them again where that is cheaper than moving over it.
  void DrawUnit(int row, int col, const Cell* cells, int span, std::string& out);

  int rows_, cols_;
  int viewRows_, viewCols_;
  WriterStyle style_;
  std::vector<Cell> shown_;  // what the terminal shows; kUnknown where it is not known
  int atRow_ = -1;   // where the terminal's cursor is, from 0; -1 unknown
  int atCol_ = -1;
  int attr_ = -1;    // the SGR in force; -1 unknown
  bool cursorShown_ = true;  // unknown at start: the first render sets it
  bool cursorKnown_ = false;
  int cursorRow_ = 0, cursorCol_ = 0;
};

}  // namespace merlox::host

#endif  // MERLOX_HOST_ANSI_WRITER_H_
