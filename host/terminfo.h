#ifndef MERLOX_HOST_TERMINFO_H_
#define MERLOX_HOST_TERMINFO_H_

#include <optional>
#include <string>
#include <vector>

namespace merlox::host {

// How many colours the terminal has, from its compiled terminfo entry.

// The "colors" number of a compiled terminfo entry, in the legacy format (16-bit numbers)
// or the extended one (32-bit numbers): 0 when the entry has none or cancels it; nullopt
// when the bytes are not a whole compiled entry.
std::optional<int> TerminfoColours(const std::string& entry);

// The folders searched for entries, in order: $TERMINFO, $HOME/.terminfo, each folder of
// $TERMINFO_DIRS, then /etc/terminfo, /lib/terminfo and /usr/share/terminfo. A null
// argument is a variable that is not set.
std::vector<std::string> TerminfoFolders(const char* terminfo, const char* home,
                                         const char* terminfoDirs);

// The bytes of the first entry for terminal `term` that can be read in `folders` (under
// the subfolder named by its first letter or that letter's hex code). An entry that is not
// a regular file (a directory, a FIFO) or whose reading fails is passed over as if it were
// absent. nullopt when no entry can be read, and for a name that would lead out of the
// folders (empty, with a "/", or beginning with ".").
std::optional<std::string> ReadTerminfoEntry(const std::string& term,
                                             const std::vector<std::string>& folders);

// True when NO_COLOR is set non-empty (`noColor`), or when the terminal `term` has fewer
// than 8 colours by the entry found in the usual folders; without a usable entry, when
// `term` is unset, empty or "dumb".
bool MonochromeTerminal(const char* noColor, const char* term);

}  // namespace merlox::host

#endif  // MERLOX_HOST_TERMINFO_H_
