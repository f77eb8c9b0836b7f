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
  // What to do about arguments that the program will not read as the user most likely
  // meant, for standard error when the run goes wrong, in the order of the arguments:
  // one that looks like a host path but names nothing (a "/" in it begins an option), a
  // destination directory that does not exist yet (how to create it), one that no drive
  // path can name (no drive holds it, or a name in it holds a "\"), and one written as
  // another program's option ("-v", "--verify": options begin with "/"; told once).
  std::vector<std::string> hints;
  // True when an argument was written as another program's option: a name too many is
  // then that argument, not a wildcard the shell expanded.
  bool dashedOption = false;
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
//
// The log option's name may be a host path as well: "/L@" or "/LN@" (any element
// beginning with "L", as the option pass reads it) followed by a path that looks like a
// host path and whose directory exists becomes the same option with the drive path
// ("/L@/home/me/x.log" is "/L@C:\home\me\x.log"). A name beginning with "~/" is taken
// from `homeDir` first, when that is an absolute path: the shell expands "~" only at the
// beginning of an argument, not after "/L@".
HostArguments ReadHostPaths(const std::vector<std::string>& arguments, host::FileSystem& fs,
                            const host::Drives& drives, const std::string& workingDir,
                            const std::string& homeDir = "");

// The line that tells what to do about more names than a source and a destination.
extern const char kQuoteWildcardHint[];
// The line that tells how options are written, for an argument such as "-v".
extern const char kOptionsHint[];

// The third name among the arguments (those that do not begin with "/"), or "" when
// there are no more names than a source and a destination. More names come from a
// wildcard that the shell expanded, and a name read as an option would change the run
// unasked (a file "old.txt" would be /O, overwrite without backup).
std::string ThirdName(const std::vector<std::string>& arguments);

// The hint for an option element that the option pass refused, `typed` in the case the
// user typed it: "for the directory write /tmp/" when one of the arguments is "/" +
// `typed` and that names an existing directory of the root ("/tmp" is the option TMP);
// "" otherwise.
std::string RootDirectoryHint(const std::vector<std::string>& arguments, const std::string& typed,
                              host::FileSystem& fs);

}  // namespace merlox

#endif  // MERLOX_CONTROL_HOST_ARGUMENTS_H_
