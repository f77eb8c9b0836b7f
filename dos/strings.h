#ifndef MERLOX_DOS_STRINGS_H_
#define MERLOX_DOS_STRINGS_H_

#include <string>

namespace merlox {

// The program's string utilities. None of them touches the error state.

// True when the text is empty or holds only spaces and NULs.
bool IsBlank(const std::string& text);
// Non-overlapping occurrences of `pattern` in `text`; "?" in the pattern matches any one
// character, every other character must be equal (case counts).
int CountPattern(const std::string& text, const std::string& pattern);
// True when `name` is a syntactically valid file name or path: 1 to PATH_MAX characters
// with no component longer than NAME_MAX, no control or space characters, none of
// " / [ ] * ? | < > + = ; , ; ":" only second and after a letter; no "\\"; a "." never
// first, never after "\" or ":", at most once per component; not ending in ":" or "\".
bool ValidName(const std::string& name);

}  // namespace merlox

#endif  // MERLOX_DOS_STRINGS_H_
