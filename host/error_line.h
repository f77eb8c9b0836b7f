#ifndef MERLOX_HOST_ERROR_LINE_H_
#define MERLOX_HOST_ERROR_LINE_H_

#include <string>

namespace merlox::host {

// Writes "merlox: " + text as one line to `fd` (standard error), the text's control bytes
// in caret notation. The line ends with CR LF where `fd` is a terminal whose output is
// raw (the program's keyboard mode turns the newline translation off), so that the next
// line begins in column 1; elsewhere with LF.
void WriteErrorLine(int fd, const std::string& text);

// Writes all of `bytes` to `fd`, resuming after a signal; gives up silently where the
// descriptor refuses (a closed pipe): a line for the user has nowhere else to go.
void WriteAll(int fd, const std::string& bytes);

}  // namespace merlox::host

#endif  // MERLOX_HOST_ERROR_LINE_H_
