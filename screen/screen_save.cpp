/*
 * Copies rectangles of whole cells between the screen and plain arrays. Each function takes height
 * and width modulo 256, so a buffer sized by RectCells matches what SaveRect writes, and a restore
 * is a block copy whose row stride is the rectangle's own width.
 */
#include "screen/screen_save.h"

#include "screen/cells.h"

namespace merlox {

int RectCells(int top, int left, int bottom, int right) {
  return (((bottom - top + 1) & 0xFF) * ((right - left + 1) & 0xFF)) & 0xFFFF;
}

void SaveRect(Console& console, int top, int left, int bottom, int right, host::Cell* dest) {
  const int height = (bottom - top + 1) & 0xFF;
  const int width = (right - left + 1) & 0xFF;
  for (int r = 0; r < height; ++r) {
    long index = CellIndex(console, top + r, left);
    for (int c = 0; c < width; ++c) *dest++ = ReadCell(console, index + c);
  }
}

void RestoreRect(Console& console, int top, int left, int bottom, int right,
                 const host::Cell* source) {
  PutRect(console, top, left, bottom, right, (right - left + 1) & 0xFF, source);
}

void PutRect(Console& console, int top, int left, int bottom, int right, int width,
             const host::Cell* source) {
  const int height = (bottom - top + 1) & 0xFF;
  const int cols = (right - left + 1) & 0xFF;
  for (int r = 0; r < height; ++r) {
    long index = CellIndex(console, top + r, left);
    // The stride is the image's width: at 80, the third row starts at element 160 even when 40
    // cells a row are copied.
    const host::Cell* row = source + static_cast<long>(r) * width;
    for (int c = 0; c < cols; ++c) PutCell(console, index + c, row[c]);
  }
}

}  // namespace merlox
