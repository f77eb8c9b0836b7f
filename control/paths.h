#ifndef MERLOX_CONTROL_PATHS_H_
#define MERLOX_CONTROL_PATHS_H_

#include <string>
#include <vector>

#include "dos/dos.h"

namespace merlox {

// What the copy run gets from the first two elements of the argument list.
struct RunPaths {
  // Element 1, with "*.*" added after a final ":" or "\", and "\*.*" after the name of an
  // existing directory: every file in it.
  std::string sourceSpec;
  std::string destinationPath;  // always begins with a drive letter and ":"
  int firstOption = 2;          // 3 when element 2 is present and not blank, else 2
  std::string refusalPath;      // the drive an error text of a refusal is about ("Q:")
};

// Resolves source and destination from argList (element 0 unused):
//  - a destination starting with "\" gets the current drive in front;
//  - one ending in ":" gets that drive's current directory;
//  - one with a drive letter is taken as it stands;
//  - one without a drive letter (BACKUP, ..\OLD) is joined to the current drive and
//    directory, "." and ".." applied (never above the root);
//  - a blank or missing one is the current drive and directory.
// Returns false with the text to show in `refusal` when the run must end: the error text
// of an unreadable current directory; "File cannot be copied onto itself - Source same
// as Destination" when the source equals the destination as typed (same characters),
// or when the source's directory and the destination are one host directory (same
// device and inode). A directory that cannot be found is left to the copy run.
bool ResolvePaths(Dos& dos, const std::vector<std::string>& argList, RunPaths& paths,
                  std::string& refusal);

// The text of the refusal for a copy onto itself.
extern const char kSameSourceAndDestination[];

}  // namespace merlox

#endif  // MERLOX_CONTROL_PATHS_H_
