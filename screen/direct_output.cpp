/*
 * Draws text, filled or recoloured rectangles and frames by writing straight into the console's
 * cells. Each operation gets a starting cell number from CellIndex and counts on from there, one
 * row at a time for rectangles. The writes go through the cell functions, which drop positions
 * outside the grid, so nothing here clips to the screen.
 */
#include "screen/direct_output.h"

#include "screen/cells.h"

namespace merlox {
namespace {

struct FrameStyle {
  int style;
  uint8_t horizontal, vertical, topLeft, topRight, bottomLeft, bottomRight;
};

static const FrameStyle kFrameStyles[] = {
    {1, 0xC4, 0xB3, 0xDA, 0xBF, 0xC0, 0xD9},
    {2, 0xCD, 0xBA, 0xC9, 0xBB, 0xC8, 0xBC},
    {3, 0xCD, 0xB3, 0xD5, 0xB8, 0xD4, 0xBE},
    {4, 0xC4, 0xBA, 0xD6, 0xB7, 0xD3, 0xBD},
};

// Only the low 8 bits choose the style, so 257 is style 1; 42 is not in the table and gives a
// frame of '*' on all sides.
FrameStyle FrameFor(int style) {
  style &= 0xFF;
  for (const FrameStyle& f : kFrameStyles) {
    if (f.style == style) return f;
  }
  uint8_t n = static_cast<uint8_t>(style);
  return {style, n, n, n, n, n, n};
}

// Rectangles are counted in 8 bits; an empty one (bottom < top or right < left) is
// nothing to draw.
bool Extent(int top, int left, int bottom, int right, int& height, int& width) {
  if (bottom < top || right < left) return false;
  // A rectangle of exactly 256 rows or columns comes out as 0, and the callers' loops then draw
  // nothing.
  height = (bottom - top + 1) & 0xFF;
  width = (right - left + 1) & 0xFF;
  return true;
}

}  // namespace

void PrintAt(Console& console, const std::string& text, int row, int col, int attr) {
  if (text.empty()) return;
  // The position is worked out once and then only incremented, which is what carries long text on
  // to the next row.
  long index = CellIndex(console, row, col);
  for (unsigned char ch : text) WriteCell(console, index++, ch, attr);
}

void PrintCellsAt(Console& console, const host::CellText& cells, int row, int col, int attr) {
  if (cells.empty()) return;
  long index = CellIndex(console, row, col);
  for (char32_t ch : cells) WriteChar(console, index++, ch, attr);
}

void FillRect(Console& console, int top, int left, int bottom, int right, int attr, int ch) {
  int height, width;
  if (!Extent(top, left, bottom, right, height, width)) return;
  for (int r = 0; r < height; ++r) {
    long index = CellIndex(console, top + r, left);
    for (int c = 0; c < width; ++c) WriteCell(console, index + c, ch, attr);
  }
}

void PaintRect(Console& console, int top, int left, int bottom, int right, int attr) {
  int height, width;
  if (!Extent(top, left, bottom, right, height, width)) return;
  for (int r = 0; r < height; ++r) {
    long index = CellIndex(console, top + r, left);
    for (int c = 0; c < width; ++c) WriteAttr(console, index + c, attr);
  }
}

void DrawBox(Console& console, int top, int left, int bottom, int right, int style, int attr) {
  if (bottom < top || right < left) return;
  const FrameStyle f = FrameFor(style);
  // In a box one column wide this is -1, so the edge loops do not run and the right corner
  // overwrites the left one in the same cell. In a box one row high, the bottom edge likewise
  // overwrites the top.
  const int inner = right - left - 1;
  long index = CellIndex(console, top, left);
  WriteCell(console, index, f.topLeft, attr);
  for (int c = 1; c <= inner; ++c) WriteCell(console, index + c, f.horizontal, attr);
  WriteCell(console, index + right - left, f.topRight, attr);
  for (int r = top + 1; r < bottom; ++r) {
    index = CellIndex(console, r, left);
    WriteCell(console, index, f.vertical, attr);
    WriteCell(console, index + right - left, f.vertical, attr);
  }
  index = CellIndex(console, bottom, left);
  WriteCell(console, index, f.bottomLeft, attr);
  for (int c = 1; c <= inner; ++c) WriteCell(console, index + c, f.horizontal, attr);
  WriteCell(console, index + right - left, f.bottomRight, attr);
}

}  // namespace merlox
