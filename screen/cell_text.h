#ifndef MERLOX_SCREEN_CELL_TEXT_H_
#define MERLOX_SCREEN_CELL_TEXT_H_

#include <cstddef>
#include <string>

#include "screen/console.h"

namespace merlox {

// Texts as the cells of a screen field: one character per cell, a wide character followed
// by host::kWideTail, so that a field's width counts what the user sees.
using host::CellText;

// The marker that stands for the characters left out of a shortened text.
constexpr char32_t kShortenMarker[] = U"...";

// A host text (a name, a path, a message that holds them) as the cells that show it on
// the console's display (host::Utf8Cells): its characters where the display shows UTF-8,
// code page 437 glyphs or "?" elsewhere. Only the screen's text changes, never the name.
CellText NameCells(Console& console, const std::string& text);
// The program's own text (code page 437 bytes) as the characters of its glyphs.
CellText Cp437Cells(const std::string& text);

// The text as it fits a field of `width` cells: unchanged when it fits; otherwise its
// beginning, the marker and its end (the end gets the extra cell of an odd split, so a
// file name keeps as much of its extension side as possible). A width of 3 or less keeps
// only the beginning. A wide character is never cut in two: the text is then a cell
// shorter than the field.
CellText FitMiddle(const CellText& text, size_t width);

// A path as it fits a field of `width` cells: unchanged when it fits; otherwise its drive
// ("C:\"), the marker and as much of its end as fits the rest ("C:\...\2022-10\"), since
// its last folders are what tells two paths apart. A field too narrow for the drive and
// more keeps the marker and the end only; one of 3 cells or less only the end. A wide
// character is never cut in two.
CellText FitPath(const CellText& path, size_t width);

}  // namespace merlox

#endif  // MERLOX_SCREEN_CELL_TEXT_H_
