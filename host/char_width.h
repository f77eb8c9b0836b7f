#ifndef MERLOX_HOST_CHAR_WIDTH_H_
#define MERLOX_HOST_CHAR_WIDTH_H_

namespace merlox::host {

// How many cells of a terminal a Unicode character takes.
enum class CharWidth {
  kNone,       // no cell of its own (a combining mark, a control, an unassigned code point)
  kNarrow,     // one cell
  kAmbiguous,  // one cell; two under CJK terminal settings (box drawing, Greek, Cyrillic)
  kWide,       // two cells (CJK, most emoji)
};

// The width class of a code point, from the Unicode character database (see
// tools/make_char_widths.py); a value past U+10FFFF has none.
CharWidth WidthOf(char32_t codePoint);

}  // namespace merlox::host

#endif  // MERLOX_HOST_CHAR_WIDTH_H_
