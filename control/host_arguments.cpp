#include "control/host_arguments.h"

#include "host/dos_path.h"

namespace merlox {

const char kQuoteWildcardHint[] = "quote a wildcard: merlox '*.TXT' A:";
const char kOptionsHint[] = "options begin with '/': /V /M /R ... (merlox --help)";

namespace {

bool BeginsWithDriveLetter(const std::string& text) {
  return text.size() >= 2 && text[1] == ':' &&
         ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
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
  const std::string path = host::AbsoluteHostPath(argument, workingDir);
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
  const std::string dir = host::AbsoluteHostPath(argument.substr(0, slash + 1), workingDir);
  if (host::HasWildcard(dir) || !Exists(fs, dir, true)) return {};
  std::string dosDir = drives.DosPathOf(dir);
  if (dosDir.empty() || pattern.find('\\') != std::string::npos) return {true, ""};
  if (dosDir.back() != '\\') dosDir += '\\';
  return {true, dosDir + pattern};
}

std::string NamesNothingHint(const std::string& argument) {
  return "'" + argument + "' names no existing file or directory; a '/' begins an option";
}

std::string NoDrivePathHint(const std::string& argument) {
  return "'" + argument + "' has no drive path: no drive holds it, or a name in it holds a '\\'";
}

// `text` in single quotes for a POSIX shell, so that nothing in it is expanded: a "'" in
// it ends the quotes, stands as "\'" and opens them again.
std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// How to create the directory at host path `path`: a relative path that begins with "-"
// gets "./" in front, so that mkdir does not read it as an option.
std::string CreateDirectoryHint(const std::string& path) {
  return "create it first: mkdir -p " + ShellQuoted(path[0] == '-' ? "./" + path : path);
}

// True when the directory that would hold host path `path` exists: one mkdir makes it. A
// typing mistake further up (/hom/me/backup) gets no command that would build a tree.
bool ParentExists(host::FileSystem& fs, const std::string& path, const std::string& workingDir) {
  const std::string absolute = host::AbsoluteHostPath(path, workingDir);
  return absolute != "/" && Exists(fs, host::DirectoryOfHostPath(absolute), true);
}

// The log option of an argument ("/L@NAME", "/LN@NAME"): the argument up to and including
// the last "@" of its first element, and the name after it, to the end of the argument.
// False for any other argument.
bool SplitLogOption(const std::string& argument, std::string* option, std::string* name) {
  if (argument.size() < 3 || argument[0] != '/' || (argument[1] != 'L' && argument[1] != 'l')) {
    return false;
  }
  const size_t end = argument.find('/', 1);
  const size_t at = argument.rfind('@', end == std::string::npos ? end : end - 1);
  if (at == std::string::npos) return false;
  *option = argument.substr(0, at + 1);
  *name = argument.substr(at + 1);
  return true;
}

// Reads a log option whose name is a host path into `result`; false when the argument is
// no such option, and is to be read as any other.
bool ReadLogOption(const std::string& argument, host::FileSystem& fs, const host::Drives& drives,
                   const std::string& workingDir, const std::string& homeDir,
                   HostArguments& result) {
  std::string option, name;
  if (!SplitLogOption(argument, &option, &name)) return false;
  if (name.rfind("~/", 0) == 0) {
    if (homeDir.empty() || homeDir[0] != '/') return false;
    name = homeDir + name.substr(1);
  }
  if (!LooksLikeHostPath(name) || name.back() == '/') return false;
  const std::string path = host::AbsoluteHostPath(name, workingDir);
  const std::string dir = host::DirectoryOfHostPath(path);
  const std::string file = path.substr(path.rfind('/') + 1);
  result.arguments.push_back(argument);
  if (!Exists(fs, dir, true)) {
    const std::string typedDir = name.substr(0, name.rfind('/'));
    result.hints.push_back(ParentExists(fs, typedDir, workingDir) ? CreateDirectoryHint(typedDir)
                                                                  : NamesNothingHint(argument));
    return true;
  }
  std::string dosDir = drives.DosPathOf(dir);
  if (dosDir.empty() || file.find('\\') != std::string::npos) {
    result.hints.push_back(NoDrivePathHint(argument));
    return true;
  }
  if (dosDir.back() != '\\') dosDir += '\\';
  result.arguments.back() = option + dosDir + file;
  return true;
}

}  // namespace

bool LooksLikeHostPath(const std::string& argument) {
  return argument.find('/', 1) != std::string::npos || argument.rfind("./", 0) == 0 ||
         argument.rfind("../", 0) == 0;
}

HostArguments ReadHostPaths(const std::vector<std::string>& arguments, host::FileSystem& fs,
                            const host::Drives& drives, const std::string& workingDir,
                            const std::string& homeDir) {
  HostArguments result;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (ReadLogOption(argument, fs, drives, workingDir, homeDir, result)) continue;
    Reading reading;
    if (LooksLikeHostPath(argument)) reading = ReadHostPath(argument, fs, drives, workingDir);
    if (!reading.dosPath.empty()) {
      result.arguments.push_back(reading.dosPath);
      continue;
    }
    result.arguments.push_back(argument);
    // A name of the working directory that begins with "-" is no option of another
    // program, nor is a path below one.
    if (!argument.empty() && argument[0] == '-' && !reading.names &&
        !Exists(fs, host::AbsoluteHostPath(argument.substr(0, argument.find('/')), workingDir),
                false)) {
      if (!result.dashedOption) result.hints.push_back(kOptionsHint);
      result.dashedOption = true;
      continue;
    }
    if (!LooksLikeHostPath(argument)) continue;
    if (reading.names) {
      result.hints.push_back(NoDrivePathHint(argument));
    } else if (!BeginsWithDriveLetter(argument)) {
      // The second argument is the destination, a directory the run does not create.
      const bool newDestination =
          i == 1 && !host::HasWildcard(argument) && ParentExists(fs, argument, workingDir);
      result.hints.push_back(newDestination ? CreateDirectoryHint(argument)
                                            : NamesNothingHint(argument));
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

std::string RootDirectoryHint(const std::vector<std::string>& arguments, const std::string& typed,
                              host::FileSystem& fs) {
  if (typed.empty() || typed == "." || typed == "..") return "";
  const std::string path = "/" + typed;
  for (const std::string& argument : arguments) {
    if (argument == path && Exists(fs, path, true)) return "for the directory write " + path + "/";
  }
  return "";
}

}  // namespace merlox
