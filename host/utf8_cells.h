#ifndef MERLOX_HOST_UTF8_CELLS_H_
#define MERLOX_HOST_UTF8_CELLS_H_

#include <string>

namespace merlox::host {

// A host name as the cells that show it on a UTF-8 display, one code page 437 byte per
// cell: each UTF-8 character becomes the byte whose glyph it is ("\xC3\xBC", u with
// diaeresis, is 81h), or "?" where the code page has none (CJK, emoji); every byte that is
// not part of a UTF-8 character (a Latin-1 name, a cut sequence) stays as it is and shows
// as its code page 437 glyph. Only the display changes: the file keeps its name.
std::string Utf8NameCells(const std::string& name);

}  // namespace merlox::host

#endif  // MERLOX_HOST_UTF8_CELLS_H_
