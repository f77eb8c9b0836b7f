#ifndef MERLOX_HOST_CARET_NOTATION_H_
#define MERLOX_HOST_CARET_NOTATION_H_

#include <string>

namespace merlox::host {

// The text with each control byte (0x00-0x1F, 0x7F) written as "^" and the byte XOR 0x40
// ("^[" for Esc, "^M" for CR); every other byte as it is. Text from outside (names, the
// command text) goes through it wherever it leaves the program as a stream, so it can
// neither break a line nor drive the terminal that shows it.
std::string CaretNotation(const std::string& text);

}  // namespace merlox::host

#endif  // MERLOX_HOST_CARET_NOTATION_H_
