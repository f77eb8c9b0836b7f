#include "dos/tree_walk.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>

#include "dos/disk_queries.h"
#include "dos/file_queries.h"
#include "host/dos_path.h"

namespace merlox {
namespace {

// Enters subdirectory `path` without following a link: its status, or an errno value
// (ELOOP or ENOTDIR when it is no directory now).
int EnterSubdirectory(Dos& dos, const std::string& path, host::FileStat* st) {
  int fd = -1;
  // O_PATH asks for no permission, as the status of a directory does not.
  int err = dos.fs->Open(path, O_PATH | O_DIRECTORY | O_NOFOLLOW, 0, &fd);
  if (err != 0) return err;
  err = dos.fs->FileStatOf(fd, st);
  dos.fs->Close(fd);
  return err;
}

// The host directory that a DOS directory path names: its path and status.
struct HostDirectory {
  bool known = false;
  std::string path;
  host::FileStat stat;
};

HostDirectory FindHostDirectory(Dos& dos, const std::string& dosDir) {
  HostDirectory found;
  if (!HostDirectoryOf(dos, dosDir, &found.path)) return {};
  if (dos.fs->Stat(found.path, &found.stat) != 0) return {};
  found.known = true;
  return found;
}

}  // namespace

std::vector<TreeDirectory> ReadTree(
    Dos& dos, const std::string& spec, bool includeHidden, const std::string& excludedDir,
    uint64_t& totalBytes, const std::function<void(const std::string& hostDir)>& beforeListing) {
  const size_t split = host::DirectoryPartLength(spec);
  const std::string top = spec.substr(0, split);
  const std::string name = spec.substr(split);
  // Known by its path as well: on FUSE its identity differs with the spelling of its name.
  const HostDirectory excluded = FindHostDirectory(dos, excludedDir);

  std::vector<TreeDirectory> tree;
  totalBytes = 0;
  // Directories found but not yet walked; the next one to walk is at the back, so that
  // each subdirectory is taken whole before its next sibling.
  std::vector<TreeDirectory> pending(1);
  while (!pending.empty()) {
    const size_t index = tree.size();
    tree.push_back(std::move(pending.back()));
    pending.pop_back();
    TreeDirectory& dir = tree.back();
    if (dir.errorNumber != 0) continue;

    const std::string dirSpec = top + dir.relativePath + name;
    // One scope for the directory's questions: its status is read once for them all.
    host::Drives::Scope scope(*dos.drives);
    if (beforeListing) {
      host::Drives::Location at;
      if (dos.drives->ResolveParent(dirSpec, &at).ok()) beforeListing(at.dir);
    }
    const int64_t count = FileCount(dos, dirSpec);
    if (dos.error->ErrorFlag()) {
      if (index == 0) return {};
      dir.errorNumber = dos.error->ErrorNumber();
      dos.error->SetErrorNumber(0);
      continue;
    }
    uint64_t bytes = 0;
    dir.files.resize(static_cast<size_t>(count));
    dir.files.resize(ReadDirectory(dos, dirSpec, bytes, dir.files.data(), dir.files.size(),
                                   &dir.notFiles));
    dos.error->SetErrorNumber(0);

    // The directory's own entries, for its subdirectories: the listing the count has
    // just read, kept by the drive map.
    host::Drives::Location where;
    const std::vector<host::DirEntry>* entries = nullptr;
    host::DosCode status = dos.drives->ResolveParent(dirSpec, &where);
    if (status.ok()) status = dos.drives->List(where.dir, &entries);
    // A copy: the questions asked about its entries below may read listings again.
    const std::vector<host::DirEntry> listed = status.ok() ? *entries : std::vector<host::DirEntry>();
    if (!status.ok()) {
      dir.files.clear();
      dir.errorNumber = ErrorNumberOf(status);
      continue;
    }
    totalBytes += bytes;
    if (index == 0) {
      host::FileStat st;
      if (dos.fs->Stat(where.dir, &st) == 0) {
        dir.mode = st.mode;
        dir.mtimeSec = st.mtimeSec;
        dir.mtimeNsec = st.mtimeNsec;
      }
    }

    const size_t firstFound = pending.size();
    const std::string relativePath = dir.relativePath;
    for (const host::DirEntry& entry : listed) {
      // A link is never followed, whatever it points to: only the tree's own
      // directories are walked.
      if (entry.type != host::DirEntry::Type::kDirectory) continue;
      if (entry.name[0] == '.' && !includeHidden) continue;
      // No DOS path reaches a directory whose name holds a "\".
      if (entry.name.find('\\') != std::string::npos) continue;
      TreeDirectory sub;
      sub.relativePath = relativePath + entry.name + "\\";
      sub.parent = index;
      host::FileStat st;
      const int err = EnterSubdirectory(dos, where.HostPath(entry.name), &st);
      if (err == ELOOP || err == ENOTDIR) {
        continue;  // replaced since the listing
      } else if (err != 0) {
        sub.errorNumber = ErrorNumberOf(host::TranslateErrno(err));
      } else if (st.type != host::FileStat::Type::kDirectory) {
        continue;
      } else if (excluded.known &&
                 OneHostDirectory(dos, excluded.path, excluded.stat, where.HostPath(entry.name), st)) {
        continue;
      } else {
        sub.mode = st.mode;
        sub.mtimeSec = st.mtimeSec;
        sub.mtimeNsec = st.mtimeNsec;
      }
      pending.push_back(std::move(sub));
    }
    std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(firstFound), pending.end());
  }
  return tree;
}

}  // namespace merlox
