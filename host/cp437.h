#ifndef MERLOX_HOST_CP437_H_
#define MERLOX_HOST_CP437_H_

#include <cstdint>

namespace merlox::host {

// The glyph a PC text screen shows for a code page 437 byte, control codes included
// (0x00 is a space, 0x7F the house, 0xFF a no-break space).

// Its UTF-8 bytes, NUL-terminated.
const char* Cp437Utf8(uint8_t code);
uint32_t Cp437CodePoint(uint8_t code);
// True for a glyph of ambiguous East Asian width (box drawing, shades, card suits, many
// letters above 0x7F): a terminal may draw it one or two columns wide.
bool Cp437Ambiguous(uint8_t code);
// A printable ASCII look-alike, for terminals whose locale is not UTF-8.
char Cp437Ascii(uint8_t code);
// The code page 437 byte of a typed character: the code point itself below 0x80, the
// byte whose glyph it is above, -1 when the code page has no such glyph.
int Cp437FromCodePoint(uint32_t codePoint);
// The code page 437 byte whose glyph the character is, control codes included (U+263A
// is 01h, U+0000 00h, U+0041 41h); -1 when no byte shows it.
int Cp437FromGlyph(char32_t glyph);

}  // namespace merlox::host

#endif  // MERLOX_HOST_CP437_H_
