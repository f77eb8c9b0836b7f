/*
 * Turns screen positions into linear cell numbers and reads or writes single cells of the
 * terminal's grid, with CellPointer as the one bounds check that the reads and writes go through.
 */
#include "screen/cells.h"

#include "host/cp437.h"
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
  // Only the row is masked: row 0 becomes 255, far below a 25-row grid, while column 0 of row 2 at
  // 80 columns is 80 - 1 = 79, the last cell of row 1.
  return static_cast<long>((row - 1) & 0xFF) * console.terminal->Cols() + (col - 1);
}

void WriteCell(Console& console, long index, int ch, int attr) {
  WriteChar(console, index, host::Cp437CodePoint(static_cast<uint8_t>(ch)), attr);
}

void WriteChar(Console& console, long index, char32_t ch, int attr) {
  host::Cell* cell = CellPointer(console, index);
  if (cell == nullptr) return;
  cell->ch = ch;
  if (attr != kKeepAttr) cell->attr = static_cast<uint8_t>(attr);
}

void WriteAttr(Console& console, long index, int attr) {
  host::Cell* cell = CellPointer(console, index);
  if (cell != nullptr) cell->attr = static_cast<uint8_t>(attr);
}

host::Cell ReadCell(Console& console, long index) {
  host::Cell* cell = CellPointer(console, index);
  return cell == nullptr ? host::Cell{} : *cell;
}

void PutCell(Console& console, long index, const host::Cell& value) {
  host::Cell* cell = CellPointer(console, index);
  if (cell != nullptr) *cell = value;
}

// 0x1E41 becomes the character 'A' (0x41) with attribute 0x1E.
host::Cell CellOfWord(uint16_t word) {
  return {host::Cp437CodePoint(static_cast<uint8_t>(word & 0xFF)),
          static_cast<uint8_t>(word >> 8)};
}

}  // namespace merlox
