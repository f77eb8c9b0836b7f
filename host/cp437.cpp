// Generated from the code page 437 glyph table: byte -> UTF-8 of its Unicode glyph,
// whether that glyph is of ambiguous East Asian width (taken to include every card suit,
// shade and box-drawing glyph, which terminals draw wide under CJK settings), and an
// ASCII look-alike.
#include "host/cp437.h"

#include <algorithm>
#include <array>

namespace merlox::host {
namespace {

// Translates between single bytes of code page 437 and Unicode, in both directions. One constant
// table, indexed by the byte, answers the four byte-to-glyph lookups directly, so none of them can
// fail. The two reverse lookups start from a code point and give -1 when no byte fits. They differ
// below 80h: one treats the low codes as the pictures the PC draws for them, the other as plain
// ASCII with its controls. The sorted index for the first is built from the same table on first
// need, so a change to a table row reaches every function.
struct Glyph {
  // A NUL-terminated literal of one to three bytes, none of them empty: code 00 is written as a
  // space here though its code point is 0, so a caller that sends this text never sends a NUL.
  const char* utf8;
  // Sixteen bits are enough because every glyph of the table lies below U+10000; the highest is
  // U+266B. The lookups widen it to 32 bits before it meets a caller's value.
  uint16_t codePoint;
  // True where a terminal may draw the glyph over one cell or two, so whoever prints it cannot
  // rely on where the cursor stands afterwards.
  bool ambiguous;
  char ascii;
};

// The position of a row is its code; the trailing hex is only a label. Rows must stay in order and
// number exactly 256: a dropped row would shift every later code by one and leave the last entry
// zeroed, with a null utf8. No code point occurs twice, which lets the reverse lookups give a
// single answer. For example row C9h holds U+2554, its three UTF-8 bytes and '+'.
static const Glyph kGlyphs[256] = {
    {"\x20", 0x0000, false, ' '},  // 00
    {"\xE2\x98\xBA", 0x263A, false, 'o'},  // 01
    {"\xE2\x98\xBB", 0x263B, false, 'o'},  // 02
    {"\xE2\x99\xA5", 0x2665, true, 'h'},  // 03
    {"\xE2\x99\xA6", 0x2666, true, 'd'},  // 04
    {"\xE2\x99\xA3", 0x2663, true, 'c'},  // 05
    {"\xE2\x99\xA0", 0x2660, true, 's'},  // 06
    {"\xE2\x80\xA2", 0x2022, true, '*'},  // 07
    {"\xE2\x97\x98", 0x25D8, false, '#'},  // 08
    {"\xE2\x97\x8B", 0x25CB, true, 'o'},  // 09
    {"\xE2\x97\x99", 0x25D9, false, '#'},  // 0A
    {"\xE2\x99\x82", 0x2642, true, 'm'},  // 0B
    {"\xE2\x99\x80", 0x2640, true, 'f'},  // 0C
    {"\xE2\x99\xAA", 0x266A, true, 'd'},  // 0D
    {"\xE2\x99\xAB", 0x266B, false, 'd'},  // 0E
    {"\xE2\x98\xBC", 0x263C, false, '*'},  // 0F
    {"\xE2\x96\xBA", 0x25BA, false, '>'},  // 10
    {"\xE2\x97\x84", 0x25C4, false, '<'},  // 11
    {"\xE2\x86\x95", 0x2195, true, '|'},  // 12
    {"\xE2\x80\xBC", 0x203C, false, '!'},  // 13
    {"\xC2\xB6", 0x00B6, true, 'P'},  // 14
    {"\xC2\xA7", 0x00A7, true, 'S'},  // 15
    {"\xE2\x96\xAC", 0x25AC, false, '_'},  // 16
    {"\xE2\x86\xA8", 0x21A8, false, '|'},  // 17
    {"\xE2\x86\x91", 0x2191, true, '^'},  // 18
    {"\xE2\x86\x93", 0x2193, true, 'v'},  // 19
    {"\xE2\x86\x92", 0x2192, true, '>'},  // 1A
    {"\xE2\x86\x90", 0x2190, true, '<'},  // 1B
    {"\xE2\x88\x9F", 0x221F, true, 'L'},  // 1C
    {"\xE2\x86\x94", 0x2194, true, '-'},  // 1D
    {"\xE2\x96\xB2", 0x25B2, true, '^'},  // 1E
    {"\xE2\x96\xBC", 0x25BC, true, 'v'},  // 1F
    {"\x20", 0x0020, false, ' '},  // 20
    {"\x21", 0x0021, false, '!'},  // 21
    {"\x22", 0x0022, false, '"'},  // 22
    {"\x23", 0x0023, false, '#'},  // 23
    {"\x24", 0x0024, false, '$'},  // 24
    {"\x25", 0x0025, false, '%'},  // 25
    {"\x26", 0x0026, false, '&'},  // 26
    {"\x27", 0x0027, false, '\''},  // 27
    {"\x28", 0x0028, false, '('},  // 28
    {"\x29", 0x0029, false, ')'},  // 29
    {"\x2A", 0x002A, false, '*'},  // 2A
    {"\x2B", 0x002B, false, '+'},  // 2B
    {"\x2C", 0x002C, false, ','},  // 2C
    {"\x2D", 0x002D, false, '-'},  // 2D
    {"\x2E", 0x002E, false, '.'},  // 2E
    {"\x2F", 0x002F, false, '/'},  // 2F
    {"\x30", 0x0030, false, '0'},  // 30
    {"\x31", 0x0031, false, '1'},  // 31
    {"\x32", 0x0032, false, '2'},  // 32
    {"\x33", 0x0033, false, '3'},  // 33
    {"\x34", 0x0034, false, '4'},  // 34
    {"\x35", 0x0035, false, '5'},  // 35
    {"\x36", 0x0036, false, '6'},  // 36
    {"\x37", 0x0037, false, '7'},  // 37
    {"\x38", 0x0038, false, '8'},  // 38
    {"\x39", 0x0039, false, '9'},  // 39
    {"\x3A", 0x003A, false, ':'},  // 3A
    {"\x3B", 0x003B, false, ';'},  // 3B
    {"\x3C", 0x003C, false, '<'},  // 3C
    {"\x3D", 0x003D, false, '='},  // 3D
    {"\x3E", 0x003E, false, '>'},  // 3E
    {"\x3F", 0x003F, false, '?'},  // 3F
    {"\x40", 0x0040, false, '@'},  // 40
    {"\x41", 0x0041, false, 'A'},  // 41
    {"\x42", 0x0042, false, 'B'},  // 42
    {"\x43", 0x0043, false, 'C'},  // 43
    {"\x44", 0x0044, false, 'D'},  // 44
    {"\x45", 0x0045, false, 'E'},  // 45
    {"\x46", 0x0046, false, 'F'},  // 46
    {"\x47", 0x0047, false, 'G'},  // 47
    {"\x48", 0x0048, false, 'H'},  // 48
    {"\x49", 0x0049, false, 'I'},  // 49
    {"\x4A", 0x004A, false, 'J'},  // 4A
    {"\x4B", 0x004B, false, 'K'},  // 4B
    {"\x4C", 0x004C, false, 'L'},  // 4C
    {"\x4D", 0x004D, false, 'M'},  // 4D
    {"\x4E", 0x004E, false, 'N'},  // 4E
    {"\x4F", 0x004F, false, 'O'},  // 4F
    {"\x50", 0x0050, false, 'P'},  // 50
    {"\x51", 0x0051, false, 'Q'},  // 51
    {"\x52", 0x0052, false, 'R'},  // 52
    {"\x53", 0x0053, false, 'S'},  // 53
    {"\x54", 0x0054, false, 'T'},  // 54
    {"\x55", 0x0055, false, 'U'},  // 55
    {"\x56", 0x0056, false, 'V'},  // 56
    {"\x57", 0x0057, false, 'W'},  // 57
    {"\x58", 0x0058, false, 'X'},  // 58
    {"\x59", 0x0059, false, 'Y'},  // 59
    {"\x5A", 0x005A, false, 'Z'},  // 5A
    {"\x5B", 0x005B, false, '['},  // 5B
    {"\x5C", 0x005C, false, '\\'},  // 5C
    {"\x5D", 0x005D, false, ']'},  // 5D
    {"\x5E", 0x005E, false, '^'},  // 5E
    {"\x5F", 0x005F, false, '_'},  // 5F
    {"\x60", 0x0060, false, '`'},  // 60
    {"\x61", 0x0061, false, 'a'},  // 61
    {"\x62", 0x0062, false, 'b'},  // 62
    {"\x63", 0x0063, false, 'c'},  // 63
    {"\x64", 0x0064, false, 'd'},  // 64
    {"\x65", 0x0065, false, 'e'},  // 65
    {"\x66", 0x0066, false, 'f'},  // 66
    {"\x67", 0x0067, false, 'g'},  // 67
    {"\x68", 0x0068, false, 'h'},  // 68
    {"\x69", 0x0069, false, 'i'},  // 69
    {"\x6A", 0x006A, false, 'j'},  // 6A
    {"\x6B", 0x006B, false, 'k'},  // 6B
    {"\x6C", 0x006C, false, 'l'},  // 6C
    {"\x6D", 0x006D, false, 'm'},  // 6D
    {"\x6E", 0x006E, false, 'n'},  // 6E
    {"\x6F", 0x006F, false, 'o'},  // 6F
    {"\x70", 0x0070, false, 'p'},  // 70
    {"\x71", 0x0071, false, 'q'},  // 71
    {"\x72", 0x0072, false, 'r'},  // 72
    {"\x73", 0x0073, false, 's'},  // 73
    {"\x74", 0x0074, false, 't'},  // 74
    {"\x75", 0x0075, false, 'u'},  // 75
    {"\x76", 0x0076, false, 'v'},  // 76
    {"\x77", 0x0077, false, 'w'},  // 77
    {"\x78", 0x0078, false, 'x'},  // 78
    {"\x79", 0x0079, false, 'y'},  // 79
    {"\x7A", 0x007A, false, 'z'},  // 7A
    {"\x7B", 0x007B, false, '{'},  // 7B
    {"\x7C", 0x007C, false, '|'},  // 7C
    {"\x7D", 0x007D, false, '}'},  // 7D
    {"\x7E", 0x007E, false, '~'},  // 7E
    {"\xE2\x8C\x82", 0x2302, false, '^'},  // 7F
    {"\xC3\x87", 0x00C7, false, 'C'},  // 80
    {"\xC3\xBC", 0x00FC, true, 'u'},  // 81
    {"\xC3\xA9", 0x00E9, true, 'e'},  // 82
    {"\xC3\xA2", 0x00E2, false, 'a'},  // 83
    {"\xC3\xA4", 0x00E4, false, 'a'},  // 84
    {"\xC3\xA0", 0x00E0, true, 'a'},  // 85
    {"\xC3\xA5", 0x00E5, false, 'a'},  // 86
    {"\xC3\xA7", 0x00E7, false, 'c'},  // 87
    {"\xC3\xAA", 0x00EA, true, 'e'},  // 88
    {"\xC3\xAB", 0x00EB, false, 'e'},  // 89
    {"\xC3\xA8", 0x00E8, true, 'e'},  // 8A
    {"\xC3\xAF", 0x00EF, false, 'i'},  // 8B
    {"\xC3\xAE", 0x00EE, false, 'i'},  // 8C
    {"\xC3\xAC", 0x00EC, true, 'i'},  // 8D
    {"\xC3\x84", 0x00C4, false, 'A'},  // 8E
    {"\xC3\x85", 0x00C5, false, 'A'},  // 8F
    {"\xC3\x89", 0x00C9, false, 'E'},  // 90
    {"\xC3\xA6", 0x00E6, true, 'a'},  // 91
    {"\xC3\x86", 0x00C6, true, 'A'},  // 92
    {"\xC3\xB4", 0x00F4, false, 'o'},  // 93
    {"\xC3\xB6", 0x00F6, false, 'o'},  // 94
    {"\xC3\xB2", 0x00F2, true, 'o'},  // 95
    {"\xC3\xBB", 0x00FB, false, 'u'},  // 96
    {"\xC3\xB9", 0x00F9, true, 'u'},  // 97
    {"\xC3\xBF", 0x00FF, false, 'y'},  // 98
    {"\xC3\x96", 0x00D6, false, 'O'},  // 99
    {"\xC3\x9C", 0x00DC, false, 'U'},  // 9A
    {"\xC2\xA2", 0x00A2, false, 'c'},  // 9B
    {"\xC2\xA3", 0x00A3, false, 'L'},  // 9C
    {"\xC2\xA5", 0x00A5, false, 'Y'},  // 9D
    {"\xE2\x82\xA7", 0x20A7, false, 'P'},  // 9E
    {"\xC6\x92", 0x0192, false, 'f'},  // 9F
    {"\xC3\xA1", 0x00E1, true, 'a'},  // A0
    {"\xC3\xAD", 0x00ED, true, 'i'},  // A1
    {"\xC3\xB3", 0x00F3, true, 'o'},  // A2
    {"\xC3\xBA", 0x00FA, true, 'u'},  // A3
    {"\xC3\xB1", 0x00F1, false, 'n'},  // A4
    {"\xC3\x91", 0x00D1, false, 'N'},  // A5
    {"\xC2\xAA", 0x00AA, true, 'a'},  // A6
    {"\xC2\xBA", 0x00BA, true, 'o'},  // A7
    {"\xC2\xBF", 0x00BF, true, '?'},  // A8
    {"\xE2\x8C\x90", 0x2310, false, '-'},  // A9
    {"\xC2\xAC", 0x00AC, false, '-'},  // AA
    {"\xC2\xBD", 0x00BD, true, '%'},  // AB
    {"\xC2\xBC", 0x00BC, true, '%'},  // AC
    {"\xC2\xA1", 0x00A1, true, '!'},  // AD
    {"\xC2\xAB", 0x00AB, false, '<'},  // AE
    {"\xC2\xBB", 0x00BB, false, '>'},  // AF
    {"\xE2\x96\x91", 0x2591, true, '#'},  // B0
    {"\xE2\x96\x92", 0x2592, true, '#'},  // B1
    {"\xE2\x96\x93", 0x2593, true, '#'},  // B2
    {"\xE2\x94\x82", 0x2502, true, '|'},  // B3
    {"\xE2\x94\xA4", 0x2524, true, '|'},  // B4
    {"\xE2\x95\xA1", 0x2561, true, '|'},  // B5
    {"\xE2\x95\xA2", 0x2562, true, '|'},  // B6
    {"\xE2\x95\x96", 0x2556, true, '+'},  // B7
    {"\xE2\x95\x95", 0x2555, true, '+'},  // B8
    {"\xE2\x95\xA3", 0x2563, true, '|'},  // B9
    {"\xE2\x95\x91", 0x2551, true, '|'},  // BA
    {"\xE2\x95\x97", 0x2557, true, '+'},  // BB
    {"\xE2\x95\x9D", 0x255D, true, '+'},  // BC
    {"\xE2\x95\x9C", 0x255C, true, '+'},  // BD
    {"\xE2\x95\x9B", 0x255B, true, '+'},  // BE
    {"\xE2\x94\x90", 0x2510, true, '+'},  // BF
    {"\xE2\x94\x94", 0x2514, true, '+'},  // C0
    {"\xE2\x94\xB4", 0x2534, true, '-'},  // C1
    {"\xE2\x94\xAC", 0x252C, true, '-'},  // C2
    {"\xE2\x94\x9C", 0x251C, true, '|'},  // C3
    {"\xE2\x94\x80", 0x2500, true, '-'},  // C4
    {"\xE2\x94\xBC", 0x253C, true, '+'},  // C5
    {"\xE2\x95\x9E", 0x255E, true, '|'},  // C6
    {"\xE2\x95\x9F", 0x255F, true, '|'},  // C7
    {"\xE2\x95\x9A", 0x255A, true, '+'},  // C8
    {"\xE2\x95\x94", 0x2554, true, '+'},  // C9
    {"\xE2\x95\xA9", 0x2569, true, '='},  // CA
    {"\xE2\x95\xA6", 0x2566, true, '='},  // CB
    {"\xE2\x95\xA0", 0x2560, true, '|'},  // CC
    {"\xE2\x95\x90", 0x2550, true, '='},  // CD
    {"\xE2\x95\xAC", 0x256C, true, '+'},  // CE
    {"\xE2\x95\xA7", 0x2567, true, '='},  // CF
    {"\xE2\x95\xA8", 0x2568, true, '='},  // D0
    {"\xE2\x95\xA4", 0x2564, true, '='},  // D1
    {"\xE2\x95\xA5", 0x2565, true, '='},  // D2
    {"\xE2\x95\x99", 0x2559, true, '+'},  // D3
    {"\xE2\x95\x98", 0x2558, true, '+'},  // D4
    {"\xE2\x95\x92", 0x2552, true, '+'},  // D5
    {"\xE2\x95\x93", 0x2553, true, '+'},  // D6
    {"\xE2\x95\xAB", 0x256B, true, '+'},  // D7
    {"\xE2\x95\xAA", 0x256A, true, '+'},  // D8
    {"\xE2\x94\x98", 0x2518, true, '+'},  // D9
    {"\xE2\x94\x8C", 0x250C, true, '+'},  // DA
    {"\xE2\x96\x88", 0x2588, true, '#'},  // DB
    {"\xE2\x96\x84", 0x2584, true, '#'},  // DC
    {"\xE2\x96\x8C", 0x258C, true, '#'},  // DD
    {"\xE2\x96\x90", 0x2590, true, '#'},  // DE
    {"\xE2\x96\x80", 0x2580, true, '#'},  // DF
    {"\xCE\xB1", 0x03B1, true, 'a'},  // E0
    {"\xC3\x9F", 0x00DF, true, 'B'},  // E1
    {"\xCE\x93", 0x0393, true, 'G'},  // E2
    {"\xCF\x80", 0x03C0, true, 'p'},  // E3
    {"\xCE\xA3", 0x03A3, true, 'S'},  // E4
    {"\xCF\x83", 0x03C3, true, 's'},  // E5
    {"\xC2\xB5", 0x00B5, false, 'u'},  // E6
    {"\xCF\x84", 0x03C4, true, 't'},  // E7
    {"\xCE\xA6", 0x03A6, true, 'F'},  // E8
    {"\xCE\x98", 0x0398, true, 'T'},  // E9
    {"\xCE\xA9", 0x03A9, true, 'O'},  // EA
    {"\xCE\xB4", 0x03B4, true, 'd'},  // EB
    {"\xE2\x88\x9E", 0x221E, true, '8'},  // EC
    {"\xCF\x86", 0x03C6, true, 'f'},  // ED
    {"\xCE\xB5", 0x03B5, true, 'e'},  // EE
    {"\xE2\x88\xA9", 0x2229, true, 'n'},  // EF
    {"\xE2\x89\xA1", 0x2261, true, '='},  // F0
    {"\xC2\xB1", 0x00B1, true, '+'},  // F1
    {"\xE2\x89\xA5", 0x2265, true, '>'},  // F2
    {"\xE2\x89\xA4", 0x2264, true, '<'},  // F3
    {"\xE2\x8C\xA0", 0x2320, false, '|'},  // F4
    {"\xE2\x8C\xA1", 0x2321, false, '|'},  // F5
    {"\xC3\xB7", 0x00F7, true, '/'},  // F6
    {"\xE2\x89\x88", 0x2248, true, '~'},  // F7
    {"\xC2\xB0", 0x00B0, true, 'o'},  // F8
    {"\xE2\x88\x99", 0x2219, false, '.'},  // F9
    {"\xC2\xB7", 0x00B7, true, '.'},  // FA
    {"\xE2\x88\x9A", 0x221A, true, 'v'},  // FB
    {"\xE2\x81\xBF", 0x207F, true, 'n'},  // FC
    {"\xC2\xB2", 0x00B2, true, '2'},  // FD
    {"\xE2\x96\xA0", 0x25A0, true, '#'},  // FE
    {"\xC2\xA0", 0x00A0, false, ' '},  // FF
};

}  // namespace

// Any byte is a valid index, since a uint8_t cannot pass 255. The pointer refers to a string
// literal that lives as long as the program, so the caller neither frees nor copies it to keep it.
const char* Cp437Utf8(uint8_t code) { return kGlyphs[code].utf8; }

// Gives the picture, not the control, for low codes: 1Bh yields U+2190, a left arrow. Code 00h is
// the exception and yields 0, where Cp437Utf8 yields a space.
uint32_t Cp437CodePoint(uint8_t code) { return kGlyphs[code].codePoint; }

// Reads the stored flag and computes nothing, so it speaks only for glyphs that have a code here:
// C4h gives true, 41h gives false.
bool Cp437Ambiguous(uint8_t code) { return kGlyphs[code].ambiguous; }

// For output that cannot carry UTF-8. The result is printable for all 256 codes, so even 0Ah
// becomes '#' and cannot act as a line feed.
char Cp437Ascii(uint8_t code) { return kGlyphs[code].ascii; }

// Finds the byte whose picture is the given glyph, or -1. Low codes are reached through their
// pictures: U+263A gives 01h and U+2302 gives 7Fh, while the control characters 01h to 1Fh and 7Fh
// themselves match nothing. U+0000 gives 0, which is a hit, so callers must test for a negative
// result and not for zero.
int Cp437FromGlyph(char32_t glyph) {
  // Printable ASCII has the same number on both sides, so the commonest characters skip the
  // search.
  if (glyph >= 0x20 && glyph < 0x7F) return static_cast<int>(glyph);
  // Screens without UTF-8 look every other glyph up: a table sorted by code point.
  struct Entry {
    // Kept in 32 bits like the value searched for, so that U+12500 is never cut down to U+2500 and
    // taken for a frame line.
    uint32_t codePoint;
    // Sorting moves entries away from their position in kGlyphs, so each one carries its code
    // along.
    uint8_t code;
  };
  // The lambda runs once, on the first call that gets this far; C++ makes other threads wait for a
  // static local to be ready. Afterwards the table is only read.
  static const std::array<Entry, 256> kByCodePoint = [] {
    std::array<Entry, 256> entries{};
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never
    // end.
    for (int code = 0; code < 256; ++code) {
      entries[code] = {kGlyphs[code].codePoint, static_cast<uint8_t>(code)};
    }
    // The binary search below depends on this order. std::sort may reorder equal keys, but the
    // code points are all different, so the result is fixed.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.codePoint < b.codePoint; });
    return entries;
  }();
  // Stops at the first entry not below the glyph, which need not be equal to it. For U+0007 that
  // is the entry of U+0020, as only U+0000 comes before it.
  const auto it = std::lower_bound(
      kByCodePoint.begin(), kByCodePoint.end(), static_cast<uint32_t>(glyph),
      [](const Entry& e, uint32_t value) { return e.codePoint < value; });
  // The end test must come first, since a glyph above U+266B leaves nothing to dereference. The
  // equality test then rejects a mere neighbour: U+0007 against U+0020 gives -1. The code widens
  // to int, so FFh comes back as 255, distinct from -1.
  return it != kByCodePoint.end() && it->codePoint == glyph ? it->code : -1;
}

// Reads the code point as text, not as a picture: U+00E9 gives 82h, but U+263A gives -1 although
// code 01h shows it. For codes from 80h on it undoes Cp437CodePoint exactly.
int Cp437FromCodePoint(uint32_t codePoint) {
  // Controls and DEL pass through unchanged here, so 1Bh stays 1Bh, where Cp437FromGlyph would
  // answer -1.
  if (codePoint < 0x80) return static_cast<int>(codePoint);
  // Starting at 80h keeps the low pictures out of the result, so a symbol such as U+2190 can never
  // turn into an Esc byte. At most 128 rows are compared, with no index needed.
  for (int code = 0x80; code < 256; ++code) {
    if (kGlyphs[code].codePoint == codePoint) return code;
  }
  // No byte from 0 to 255 stands for it, as with U+0416; a substitute is left to the caller.
  return -1;
}

}  // namespace merlox::host
