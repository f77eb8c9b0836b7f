#ifndef MERLOX_CONTROL_HOST_ARGUMENTS_H_
#define MERLOX_CONTROL_HOST_ARGUMENTS_H_

#include <string>
#include <vector>

#include "host/drives.h"
#include "host/file_system.h"

namespace merlox {

// The command line's arguments with the host paths among them turned into drive paths,
// before the program's rules read them.
struct HostArguments {
  std::vector<std::string> arguments;
  // What to do about each argument that looks like a host path but is kept as typed, for
  // standard error when the run goes wrong: one that names nothing (a "/" in it begins
  // an option), one that no drive path can name (no drive holds it, or a name in it
  // holds a "\").
  std::vector<std::string> hints;
};

// True for an argument that reads as a host path: a "/" after its first character, or a
// beginning of "./" or "../".
bool LooksLikeHostPath(const std::string& argument);

// Turns each argument that looks like a host path and names an existing file or
// directory, or whose last part is a pattern (with "*" or "?") in an existing directory,
// into its drive path under the drive map ("/home/me/Docs/*.txt" is
// "C:\home\me\Docs\*.txt"; a final "/" stays as "\"). A relative path is taken from
// `workingDir`; "." and ".." are applied to the text, as the drive map applies them. Any
// other argument is kept as it stands (so "/V" and "A:*.*/V" keep their meaning); one
// that looks like a host path and begins with no drive letter gets its hint. A path that
// no drive holds, or whose names hold a "\", stays as typed too.
HostArguments ReadHostPaths(const std::vector<std::string>& arguments, host::FileSystem& fs,
                            const host::Drives& drives, const std::string& workingDir);

// The line that tells what to do about more names than a source and a destination.
extern const char kQuoteWildcardHint[];

// The third name among the arguments (those that do not begin with "/"), or "" when
// there are no more names than a source and a destination. More names come from a
// wildcard that the shell expanded, and a name read as an option would change the run
// unasked (a file "old.txt" would be /O, overwrite without backup).
std::string ThirdName(const std::vector<std::string>& arguments);

}  // namespace merlox

#endif  // MERLOX_CONTROL_HOST_ARGUMENTS_H_
