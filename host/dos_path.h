#ifndef MERLOX_HOST_DOS_PATH_H_
#define MERLOX_HOST_DOS_PATH_H_

#include <string>
#include <vector>

namespace merlox::host {

// A DOS path (without its drive) reduced to the directories it names from the drive's
// root and its final component.
struct DosPath {
  std::vector<std::string> dirs;  // from the root, "." and ".." applied
  std::string name;               // the final component as given; empty after a final "\"
};

// Normalises `path` against `currentDir` ("\" or "\A\B", the drive's current directory):
// a path that begins with "\" starts at the root, any other at the current directory.
// The path is split at "\"; empty components and "." are dropped, ".." goes up one
// directory and never above the root. The final component is not applied: "A\.." names
// the entry ".." of A. Pure: no host request.
DosPath NormalizeDosPath(const std::string& currentDir, const std::string& path);

// The length of a DOS path's directory part: up to and including its last "\" or ":",
// 0 when it holds neither. The final component starts there.
size_t DirectoryPartLength(const std::string& dosPath);

// Whether a name or path holds a wildcard, "*" or "?".
inline bool HasWildcard(const std::string& text) {
  return text.find_first_of("*?") != std::string::npos;
}

// Applies one component to a list of directories as NormalizeDosPath does.
void StepInto(std::vector<std::string>* dirs, const std::string& component);

// The host path of entry `name` in host directory `dir` ("/" + name under the root).
std::string JoinHostPath(const std::string& dir, const std::string& name);

// The host directory that holds host path `path`: "/" for an entry of the root, "." for
// a path without "/".
std::string DirectoryOfHostPath(const std::string& path);

// The absolute host path of `path` from host directory `workingDir` (for a `path` that
// does not begin with "/"), "." and ".." applied to the text (".." never above "/"),
// without a trailing "/" ("/" itself for the root). Pure: no host request, so a link
// on the way is not followed. REQUIRES: `path` not empty.
std::string AbsoluteHostPath(const std::string& path, const std::string& workingDir);

}  // namespace merlox::host

#endif  // MERLOX_HOST_DOS_PATH_H_
