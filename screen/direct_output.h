#ifndef MERLOX_SCREEN_DIRECT_OUTPUT_H_
#define MERLOX_SCREEN_DIRECT_OUTPUT_H_

#include <string>

#include "screen/console.h"

namespace merlox {

// Attribute value that keeps the screen's attribute: only characters are written.
constexpr int kKeepAttr = 255;

// Writes the text (code page 437 characters) into consecutive cells from (row, col); past
// the last column it goes on at the first column of the next row. Rows and columns count
// from 1.
void PrintAt(Console& console, const std::string& text, int row, int col, int attr);
// The same for a text already in cells (a name, NameCells): one cell per element.
void PrintCellsAt(Console& console, const host::CellText& cells, int row, int col, int attr);
// Every cell of the rectangle gets the character and the attribute (255 keeps it).
void FillRect(Console& console, int top, int left, int bottom, int right, int attr, int ch);
// Every cell of the rectangle gets the attribute; characters are unchanged.
void PaintRect(Console& console, int top, int left, int bottom, int right, int attr);
// Frame styles of DrawBox and of windows.
constexpr int kFrameSingle = 1;
constexpr int kFrameDouble = 2;

// Draws a frame on the rectangle's border cells in style 1 (single), 2 (double),
// 3 (double horizontal, single vertical), 4 (single horizontal, double vertical), or any
// other value n: the character n all round. The inside is untouched.
void DrawBox(Console& console, int top, int left, int bottom, int right, int style, int attr);

}  // namespace merlox

#endif  // MERLOX_SCREEN_DIRECT_OUTPUT_H_
