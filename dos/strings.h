#ifndef MERLOX_DOS_STRINGS_H_
#define MERLOX_DOS_STRINGS_H_

#include <string>

namespace merlox {

// The program's string utilities. Positions count from 1. Counts and positions are 16-bit
// and are compared with lengths as unsigned, so a negative count behaves like a very
// large one (-1 is 65535). None of them touches the error state.

// The first `count` characters; the whole text when count is at least the length.
std::string LeftStr(const std::string& text, int count);
// True when the text is empty or holds only spaces and NULs.
bool IsBlank(const std::string& text);
// The position of the last character at or before `start` that occurs in `set`; 0 when
// there is none. A start beyond the text (or negative) searches from its end.
int FindLastOf(int start, const std::string& text, const std::string& set);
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
