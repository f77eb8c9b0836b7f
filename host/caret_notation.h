#ifndef MERLOX_HOST_CARET_NOTATION_H_
#define MERLOX_HOST_CARET_NOTATION_H_

#include <string>

namespace merlox::host {

// The text with each control character written visibly, as `cat -v` writes it: a C0
// control byte (0x00-0x1F) or DEL (0x7F) as "^" and the byte XOR 0x40 ("^[" for Esc, "^M"
// for CR); a C1 control as "M-" and the caret form of its value less 0x80 ("M-^[" for
// 0x9B), one form for the UTF-8 character (U+0080 to U+009F) and for the raw byte
// (0x80 to 0x9F that is no part of a UTF-8 character). Every other byte stays as it is,
// so a UTF-8 name keeps its characters. Text from outside (names, the command text) goes
// through it wherever it leaves the program as a stream (the copy log, standard error),
// so it can neither break a line nor drive the terminal that shows it: some terminals
// read U+009B as the start of an escape sequence.
std::string CaretNotation(const std::string& text);

// The form for the printer: C0 control bytes and DEL in caret notation, every byte from
// 0x80 on as it is, for the printer's code page 437 holds letters there (0x9B is a
// cent sign), not controls.
std::string PrinterCaretNotation(const std::string& text);

}  // namespace merlox::host

#endif  // MERLOX_HOST_CARET_NOTATION_H_
