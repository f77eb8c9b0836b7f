#include "dos/tree_removal.h"

#include <fcntl.h>

#include <cerrno>
#include <cstddef>

#include "dos/disk_queries.h"
#include "host/dos_path.h"

namespace merlox {
namespace {

class Removal {
 public:
  Removal(Dos& dos, const std::vector<TreeDirectory>& tree, std::string topPath)
      : dos_(dos), tree_(tree), children_(tree.size()), topPath_(std::move(topPath)) {
    for (size_t i = 1; i < tree.size(); ++i) {
      if (tree[i].parent < tree.size()) children_[tree[i].parent].push_back(i);
    }
  }

  // Removes what the move emptied below directory `index`, open as `fd` at host path
  // `path`; true when a directory in it was removed.
  bool Below(size_t index, int fd, const std::string& path) {
    bool removedAny = false;
    for (const size_t child : children_[index]) {
      const TreeDirectory& dir = tree_[child];
      if (dir.errorNumber != 0) continue;
      const std::string name = NameOf(dir, tree_[index]);
      int childFd = -1;
      if (dos_.fs->OpenAt(fd, name, O_PATH | O_DIRECTORY | O_NOFOLLOW, 0, &childFd) != 0) {
        continue;
      }
      const std::string childPath = host::JoinHostPath(path, name);
      const bool emptiedBelow = Below(child, childFd, childPath);
      dos_.fs->Close(childFd);
      if (dir.files.empty() && !emptiedBelow) continue;
      if (!DeletionsOnDevice(childPath)) continue;
      if (dos_.fs->RemoveDirectoryAt(fd, name) != 0) continue;
      dos_.drives->NoteRemoved(path, name);
      removedAny = true;
      ++removed_;
    }
    return removedAny;
  }

  int removed() const { return removed_; }

 private:
  // The last component of a directory's relative path ("SUB\DIR\" in "SUB\" gives "DIR").
  static std::string NameOf(const TreeDirectory& dir, const TreeDirectory& parent) {
    const size_t start = parent.relativePath.size();
    return dir.relativePath.substr(start, dir.relativePath.size() - start - 1);
  }

  // Whether the deletions of the run in directory `path` are on the device: one flush of
  // the file system for the whole tree, where it has one.
  bool DeletionsOnDevice(const std::string& path) {
    if (!flushed_) {
      flushed_ = true;
      flushError_ = dos_.fs->SyncFileSystem(topPath_);
    }
    if (flushError_ == 0) return true;
    return flushError_ == ENOSYS && dos_.fs->SyncDirectory(path) == 0;
  }

  Dos& dos_;
  const std::vector<TreeDirectory>& tree_;
  std::vector<std::vector<size_t>> children_;
  const std::string topPath_;
  bool flushed_ = false;
  int flushError_ = 0;
  int removed_ = 0;
};

}  // namespace

int RemoveEmptiedDirectories(Dos& dos, const std::string& topDir,
                             const std::vector<TreeDirectory>& tree) {
  if (tree.size() < 2) return 0;
  std::string topPath;
  if (!HostDirectoryOf(dos, topDir, &topPath)) return 0;
  int fd = -1;
  // The top is the directory the user named, through a link where it is one.
  if (dos.fs->Open(topPath, O_PATH | O_DIRECTORY, 0, &fd) != 0) return 0;
  Removal removal(dos, tree, topPath);
  removal.Below(0, fd, topPath);
  dos.fs->Close(fd);
  return removal.removed();
}

}  // namespace merlox
