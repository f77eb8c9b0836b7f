#include "control/host_arguments.h"

#include "host/dos_path.h"

namespace merlox {

const char kQuoteWildcardHint[] = "quote a wildcard: merlox '*.TXT' A:";

namespace {

bool BeginsWithDriveLetter(const std::string& text) {
  return text.size() >= 2 && text[1] == ':' &&
         ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
}

// The absolute host path of `path` from `workingDir`, "." and ".." applied to the text
// (".." never above "/"), without a trailing "/".
std::string AbsoluteHostPath(const std::string& path, const std::string& workingDir) {
  const std::string whole = path[0] == '/' ? path : workingDir + "/" + path;
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= whole.size()) {
    size_t end = whole.find('/', start);
    if (end == std::string::npos) end = whole.size();
    const std::string part = whole.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string absolute;
  for (const std::string& part : parts) absolute += "/" + part;
  return absolute.empty() ? "/" : absolute;
}

bool Exists(host::FileSystem& fs, const std::string& path, bool directory) {
  host::FileStat stat;
  if (fs.Stat(path, &stat) != 0) return false;
  return !directory || stat.type == host::FileStat::Type::kDirectory;
}

// What a host-path argument names: whether it names an existing file or directory (or a
// pattern in an existing directory), and its drive path ("" when no drive holds it or a
// name on the way holds a "\").
struct Reading {
  bool names = false;
  std::string dosPath;
};

Reading ReadHostPath(const std::string& argument, host::FileSystem& fs,
                     const host::Drives& drives, const std::string& workingDir) {
  const bool trailingSlash = argument.back() == '/';
  const std::string path = AbsoluteHostPath(argument, workingDir);
  if (Exists(fs, path, false)) {
    std::string dosPath = drives.DosPathOf(path);
    if (!dosPath.empty() && trailingSlash && dosPath.back() != '\\') dosPath += '\\';
    return {true, dosPath};
  }
  // A pattern in the last part: its directory must exist. The pattern itself is text and
  // is not resolved.
  const size_t slash = argument.rfind('/');
  const std::string pattern = argument.substr(slash + 1);
  if (trailingSlash || !host::HasWildcard(pattern)) return {};
  const std::string dir = AbsoluteHostPath(argument.substr(0, slash + 1), workingDir);
  if (host::HasWildcard(dir) || !Exists(fs, dir, true)) return {};
  std::string dosDir = drives.DosPathOf(dir);
  if (dosDir.empty() || pattern.find('\\') != std::string::npos) return {true, ""};
  if (dosDir.back() != '\\') dosDir += '\\';
  return {true, dosDir + pattern};
}

}  // namespace

bool LooksLikeHostPath(const std::string& argument) {
  return argument.find('/', 1) != std::string::npos || argument.rfind("./", 0) == 0 ||
         argument.rfind("../", 0) == 0;
}

HostArguments ReadHostPaths(const std::vector<std::string>& arguments, host::FileSystem& fs,
                            const host::Drives& drives, const std::string& workingDir) {
  HostArguments result;
  for (const std::string& argument : arguments) {
    Reading reading;
    if (LooksLikeHostPath(argument)) reading = ReadHostPath(argument, fs, drives, workingDir);
    if (!reading.dosPath.empty()) {
      result.arguments.push_back(reading.dosPath);
      continue;
    }
    result.arguments.push_back(argument);
    if (!LooksLikeHostPath(argument)) continue;
    if (reading.names) {
      result.hints.push_back("'" + argument + "' has no drive path: no drive holds it, or a " +
                             "name in it holds a '\\'");
    } else if (!BeginsWithDriveLetter(argument)) {
      result.hints.push_back("'" + argument +
                             "' names no existing file or directory; a '/' begins an option");
    }
  }
  return result;
}

std::string ThirdName(const std::vector<std::string>& arguments) {
  int names = 0;
  for (const std::string& argument : arguments) {
    if (!argument.empty() && argument[0] != '/' && ++names == 3) return argument;
  }
  return "";
}

}  // namespace merlox
