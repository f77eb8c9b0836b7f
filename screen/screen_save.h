#ifndef MERLOX_SCREEN_SCREEN_SAVE_H_
#define MERLOX_SCREEN_SCREEN_SAVE_H_

#include "screen/console.h"

namespace merlox {

// A cell array holds whole cells (character and attribute), row after row, so a saved
// screen gives back every character a name put there.

// (bottom - top + 1) x (right - left + 1), each factor taken as 8 bits.
int RectCells(int top, int left, int bottom, int right);
// Copies the rectangle's cells into consecutive elements from `dest`.
void SaveRect(Console& console, int top, int left, int bottom, int right, host::Cell* dest);
// Copies consecutive elements from `source` back onto the rectangle.
void RestoreRect(Console& console, int top, int left, int bottom, int right,
                 const host::Cell* source);
// Copies a block out of an image whose rows are `width` cells long onto the rectangle:
// each screen row gets right - left + 1 elements, and the next row starts `width`
// elements after the start of the previous one.
void PutRect(Console& console, int top, int left, int bottom, int right, int width,
             const host::Cell* source);

}  // namespace merlox

#endif  // MERLOX_SCREEN_SCREEN_SAVE_H_
