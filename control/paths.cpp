/*
 * Turns the first two command elements into a source pattern and a destination with a drive, and
 * refuses a copy of a directory onto itself. ResolvePaths settles the source, then the
 * destination, and compares them twice: as text before a relative destination is completed, and as
 * host directories afterwards. The helpers get host paths from the drive map and their status from
 * the file system. A lookup that fails in the second comparison counts as "not the same", so the
 * run goes on.
 */
#include "control/paths.h"

#include "dos/disk_queries.h"
#include "dos/file_queries.h"
#include "dos/strings.h"
#include "host/dos_path.h"

namespace merlox {

const char kSameSourceAndDestination[] =
    "File cannot be copied onto itself - Source same as Destination";

namespace {

bool EndsWithDriveOrDir(const std::string& text) {
  return !text.empty() && (text.back() == ':' || text.back() == '\\');
}

bool HasDriveLetter(const std::string& text) { return text.size() >= 2 && text[1] == ':'; }

// "d:" + the drive's current directory + "\" + relative, with "." and ".." applied to
// every component, the last one included; a ".." at the root stays at the root, as the
// drive map resolves it.
std::string FullPath(char drive, const std::string& currentDir, const std::string& relative) {
  host::DosPath normal = host::NormalizeDosPath(currentDir, relative);
  // The last component comes back apart in `name`; stepping into it makes a bare ".." from "\data"
  // give "C:\".
  host::StepInto(&normal.dirs, normal.name);
  const bool trailing = !relative.empty() && relative.back() == '\\';
  std::string full = std::string(1, drive) + ":\\";
  for (size_t i = 0; i < normal.dirs.size(); ++i) {
    if (i > 0) full += '\\';
    full += normal.dirs[i];
  }
  // The root already ends in "\", so only a path with components gets its final one back.
  if (trailing && !normal.dirs.empty()) full += '\\';
  return full;
}

// The host directory that a DOS directory path names, its path and status; false when it
// cannot be found.
bool HostDirectory(Dos& dos, const std::string& dosDir, std::string* hostDir,
                   host::FileStat* stat) {
  host::Drives::Location where;
  // ResolveParent yields the directory before the last component: "D:\OLD" needs the added "\" to
  // mean OLD and not the root.
  std::string path = EndsWithDriveOrDir(dosDir) ? dosDir : dosDir + "\\";
  if (!dos.drives->ResolveParent(path, &where).ok()) return false;
  *hostDir = where.dir;
  return dos.fs->Stat(where.dir, stat) == 0 && stat->type == host::FileStat::Type::kDirectory;
}

// True when `source`, without a wildcard, names an existing directory: a source that
// means every file in it.
bool NamesDirectory(Dos& dos, const std::string& source) {
  if (source.empty() || host::HasWildcard(source)) return false;
  std::string hostPath;
  host::FileStat stat;
  return dos.drives->ResolveExisting(source, &hostPath).ok() &&
         dos.fs->Stat(hostPath, &stat) == 0 && stat.type == host::FileStat::Type::kDirectory;
}

bool SameHostDirectory(Dos& dos, const std::string& sourceSpec,
                       const std::string& destinationPath) {
  host::Drives::Location source;
  if (sourceSpec.empty() || !dos.drives->ResolveParent(sourceSpec, &source).ok()) return false;
  host::FileStat sourceDir;
  host::FileStat destinationDir;
  std::string destinationHostDir;
  if (dos.fs->Stat(source.dir, &sourceDir) != 0) return false;
  if (!HostDirectory(dos, destinationPath, &destinationHostDir, &destinationDir)) return false;
  return OneHostDirectory(dos, source.dir, sourceDir, destinationHostDir, destinationDir);
}

}  // namespace

bool ResolvePaths(Dos& dos, const std::vector<std::string>& argList, RunPaths& paths,
                  std::string& refusal) {
  const std::string source = argList.size() > 1 ? argList[1] : "";
  paths.sourceSpec = EndsWithDriveOrDir(source) ? source + "*.*" : source;
  // A spec just given "*.*" holds a wildcard, so NamesDirectory is false for it and no second
  // pattern is added.
  if (NamesDirectory(dos, paths.sourceSpec)) paths.sourceSpec = source + "\\*.*";

  const char drive = static_cast<char>(CurrentDrive(dos));
  const std::string driveText = std::string(1, drive) + ":";
  const bool present = argList.size() > 2;
  const std::string element = present ? argList[2] : "";
  // Without a destination, or with a drive alone, it is that drive's current directory.
  bool needsDir = true;
  std::string dirOf = driveText;
  if (present && !element.empty() && element[0] == '\\') {
    paths.destinationPath = driveText + element;
    needsDir = false;
  } else if (present && !element.empty() && element.back() == ':') {
    dirOf = element;
  } else if (present && !IsBlank(element)) {
    paths.destinationPath = element;
    needsDir = false;
  }
  // A blank element 2 is no destination, so the options are read from it on.
  paths.firstOption = present && !IsBlank(element) ? 3 : 2;
  if (needsDir) {
    std::string dir = CurrentDir(dos, dirOf);
    if (dos.error->ErrorFlag()) {
      refusal = ErrorText(dos.error->ErrorNumber());
      paths.refusalPath = dirOf;
      return false;
    }
    // `element` may be blank when the current drive is used, so `driveText` stands in for it.
    paths.destinationPath = (dirOf == driveText ? driveText : element) + dir;
  }

  // Needed besides the directory check: for "X X" with no X on disk, that check finds no
  // destination directory and would let it pass.
  if (paths.sourceSpec == paths.destinationPath) {
    refusal = kSameSourceAndDestination;
    return false;
  }
  if (!HasDriveLetter(paths.destinationPath)) {
    std::string dir = CurrentDir(dos, driveText);
    if (dos.error->ErrorFlag()) {
      refusal = ErrorText(dos.error->ErrorNumber());
      paths.refusalPath = driveText;
      return false;
    }
    paths.destinationPath = FullPath(drive, dir, paths.destinationPath);
  }
  // Compares the directory holding the source's last component, so "*.*" to SUB passes while "*.*"
  // to "." is refused.
  if (SameHostDirectory(dos, paths.sourceSpec, paths.destinationPath)) {
    refusal = kSameSourceAndDestination;
    return false;
  }
  return true;
}

}  // namespace merlox
