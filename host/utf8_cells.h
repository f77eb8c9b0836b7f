#ifndef MERLOX_HOST_UTF8_CELLS_H_
#define MERLOX_HOST_UTF8_CELLS_H_

#include <string>

#include "host/terminal.h"

namespace merlox::host {

// Host names are byte strings: they are read as UTF-8 for showing or printing only, and
// the file keeps its name.

// A host text (a name, a path, a message that holds them) as the cells that show it.
// - On a display that shows UTF-8 (`utf8Display`), each UTF-8 character is itself: one
//   cell, or two for a wide one (the character, then kWideTail); a character without
//   width (a combining mark, a C1 control, an unassigned code point) is "?".
// - On any other display, each UTF-8 character is one cell: the code page 437 glyph that
//   it is (shown there by its ASCII look-alike), or "?" where the code page has none.
// - On both, a byte that is not part of a UTF-8 character (a Latin-1 name, a cut
//   sequence) and an ASCII control byte are the glyph of that byte in code page 437
//   (E9h is Theta, 1Bh the left arrow): no name can send a control to the terminal.
// Never more cells than bytes.
CellText Utf8Cells(const std::string& text, bool utf8Display);

// A host text for a code page 437 device (the printer): each UTF-8 character becomes the
// byte whose glyph it is ("\xC3\xBC", u with diaeresis, is 81h), or "?" where the code
// page has none; every byte that is not part of a UTF-8 character stays as it is.
std::string Cp437Bytes(const std::string& text);

// Appends the UTF-8 bytes of a code point (below U+110000).
void AppendUtf8(char32_t codePoint, std::string& out);

}  // namespace merlox::host

#endif  // MERLOX_HOST_UTF8_CELLS_H_
