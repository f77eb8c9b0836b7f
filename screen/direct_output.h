#ifndef MERLOX_SCREEN_DIRECT_OUTPUT_H_
#define MERLOX_SCREEN_DIRECT_OUTPUT_H_

#include <string>

#include "screen/console.h"

namespace merlox {

// Attribute value that keeps the screen's attribute: only characters are written.
constexpr int kKeepAttr = 255;

// Writes the text into consecutive cells from (row, col); past the last column it goes on
// at the first column of the next row. Rows and columns count from 1.
void PrintAt(Console& console, const std::string& text, int row, int col, int attr);
// A host name (or a path made of them) as the cells that show it: on a UTF-8 display
// each UTF-8 character is one cell, the code page 437 glyph or "?" (host::Utf8NameCells);
// elsewhere its bytes as they are. Only the screen's text changes, never the name.
std::string NameCells(Console& console, const std::string& name);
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
