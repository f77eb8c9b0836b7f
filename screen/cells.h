#ifndef MERLOX_SCREEN_CELLS_H_
#define MERLOX_SCREEN_CELLS_H_

#include "screen/console.h"

namespace merlox {

// The single cell write that every direct screen operation uses. Positions are linear
// cell numbers of page 0 from 0, row after row, as screen memory lies; a number outside
// the grid is not written (the grid is host memory and must not be overrun).

// The cell number of (row, col), from 1. Only the low 8 bits of row - 1 count, as on the
// PC. Detects the display on first use.
long CellIndex(Console& console, int row, int col);
// Writes the character (low 8 bits) and, unless attr is 255, the attribute.
void WriteCell(Console& console, long index, int ch, int attr);
// Writes the attribute only.
void WriteAttr(Console& console, long index, int attr);
// The cell as a cell word (character low byte, attribute high byte); 0x0720 outside.
CellWord ReadCell(Console& console, long index);
// Writes a cell word.
void WriteWord(Console& console, long index, CellWord word);

}  // namespace merlox

#endif  // MERLOX_SCREEN_CELLS_H_
