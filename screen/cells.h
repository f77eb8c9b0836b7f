#ifndef MERLOX_SCREEN_CELLS_H_
#define MERLOX_SCREEN_CELLS_H_

#include <cstdint>

#include "screen/console.h"

namespace merlox {

// The single cell write that every direct screen operation uses. Positions are linear
// cell numbers of page 0 from 0, row after row, as screen memory lies; a number outside
// the grid is not written (the grid is host memory and must not be overrun).

// The cell number of (row, col), from 1. Only the low 8 bits of row - 1 count, as on the
// PC. Detects the display on first use.
long CellIndex(Console& console, int row, int col);
// Writes the code page 437 character (low 8 bits), as the character of its glyph, and,
// unless attr is 255, the attribute.
void WriteCell(Console& console, long index, int ch, int attr);
// Writes a cell's character as it stands (a host name's, kWideTail) and, unless attr is
// 255, the attribute.
void WriteChar(Console& console, long index, char32_t ch, int attr);
// Writes the attribute only.
void WriteAttr(Console& console, long index, int attr);
// The cell; a blank of attribute 07h outside the grid.
host::Cell ReadCell(Console& console, long index);
// Writes the cell, character and attribute.
void PutCell(Console& console, long index, const host::Cell& cell);

// A cell array element of the PC's form (code page 437 character in the low byte,
// attribute in the high byte, as the help image is stored) as a cell.
host::Cell CellOfWord(uint16_t word);

}  // namespace merlox

#endif  // MERLOX_SCREEN_CELLS_H_
