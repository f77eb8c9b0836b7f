/*
 * Turns screen positions into cells of the terminal's grid. CellPointer is the one bounds check
 * before the grid memory: outside it, writes do nothing and reads give a blank.
 */
#include "screen/cells.h"

#include "screen/direct_output.h"
#include "screen/video.h"

namespace merlox {
namespace {

host::Cell* CellPointer(Console& console, long index) {
  host::Terminal& terminal = *console.terminal;
  if (index < 0 || index >= static_cast<long>(terminal.Rows()) * terminal.Cols()) return nullptr;
  return terminal.Grid() + index;
}

}  // namespace

long CellIndex(Console& console, int row, int col) {
  if (console.video.displayType == 0) DisplayType(console);
  // Only the row wraps at 8 bits: row 257 is row 1. The column may run over, so (2, 81) on 80
  // columns is cell 160, the start of row 3.
  return static_cast<long>((row - 1) & 0xFF) * console.terminal->Cols() + (col - 1);
}

void WriteCell(Console& console, long index, int ch, int attr) {
  host::Cell* cell = CellPointer(console, index);
  if (cell == nullptr) return;
  cell->ch = static_cast<uint8_t>(ch);
  if (attr != kKeepAttr) cell->attr = static_cast<uint8_t>(attr);
}

void WriteAttr(Console& console, long index, int attr) {
  host::Cell* cell = CellPointer(console, index);
  if (cell != nullptr) cell->attr = static_cast<uint8_t>(attr);
}

CellWord ReadCell(Console& console, long index) {
  host::Cell* cell = CellPointer(console, index);
  if (cell == nullptr) return 0x0720;
  return static_cast<CellWord>(cell->ch | (cell->attr << 8));
}

// All 8 attribute bits are written as they are: 255 is a plain value here, not kKeepAttr.
void WriteWord(Console& console, long index, CellWord word) {
  host::Cell* cell = CellPointer(console, index);
  if (cell == nullptr) return;
  cell->ch = static_cast<uint8_t>(word & 0xFF);
  cell->attr = static_cast<uint8_t>(word >> 8);
}

}  // namespace merlox
