#ifndef MERLOX_HOST_HELD_DIRECTORY_H_
#define MERLOX_HOST_HELD_DIRECTORY_H_

#include <map>
#include <memory>
#include <string>

#include "host/file_system.h"

namespace merlox::host {

// A directory held by a descriptor of its own (O_PATH | O_DIRECTORY | O_NOFOLLOW), so
// that the names given in it (the FileSystem calls that take a `dirFd`) reach that very
// directory, whatever its path leads to later: a directory renamed, or swapped for a
// link, under the run never sends a copy elsewhere. CheckPath tells whether the path
// still leads to it.
//
// Held and let go by the run's thread only; the workers may use fd() in between.
class HeldDirectory {
 public:
  explicit HeldDirectory(FileSystem* fs) : fs_(fs) {}
  ~HeldDirectory() { LetGo(); }
  HeldDirectory(const HeldDirectory&) = delete;
  HeldDirectory& operator=(const HeldDirectory&) = delete;

  // Holds host directory `path`. Its last component is not followed where it is a link,
  // unless the link leads to a directory now: a directory that the user named by a link
  // is held as the directory the link leads to when it is held. Returns 0 or an errno
  // value (ENOTDIR for anything but a directory); the directory held before is let go
  // either way.
  int Hold(const std::string& path);
  // Holds directory `name` of `parent` (opened relative to it), whose host path is
  // `path`; a link is never followed (ENOTDIR). As Hold otherwise.
  int HoldWithin(const HeldDirectory& parent, const std::string& name, const std::string& path);
  // Holds what `other` holds, which then holds nothing.
  void TakeOver(HeldDirectory& other);
  void LetGo();

  bool held() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  // The directory's status when it was held.
  const FileStat& stat() const { return stat_; }
  // Whether a file's data written in it reaches the device only when the file system's
  // server is asked to flush it (FileSystem::SyncSkipsFiles: FUSE).
  bool serverFlushes() const { return serverFlushes_; }
  // Whether a file in it keeps its inode number for good: not so through FUSE, which
  // numbers a name looked up again anew, nor on FAT, whose driver may renumber a file
  // once it left the cache.
  bool numbersKept() const { return numbersKept_; }

  // 0 when the directory's path still leads to the held directory (the same device and
  // inode); ENODEV when it leads elsewhere or nowhere (the medium pulled or changed, the
  // directory renamed or swapped); another errno value when it cannot be examined.
  // `now`, when given, is the status the path was found to have a moment ago, within the
  // same requests of one file: it is taken instead of asking again.
  int CheckPath(const FileStat* now = nullptr) const;

 private:
  int Opened(int err, int fd, const std::string& path);

  FileSystem* fs_;
  int fd_ = -1;
  std::string path_;
  FileStat stat_;
  bool serverFlushes_ = false;
  bool numbersKept_ = false;
};

// The directories the run holds, by their host paths: the destination of each disk, and
// the directories of a tree that the run names files in. Only the run's thread calls it.
// A directory found stays held while anyone keeps what Find gave (a copy in flight), also
// once it is let go here.
class HeldDirectories {
 public:
  explicit HeldDirectories(FileSystem* fs) : fs_(fs) {}

  // Holds host directory `dir` (HeldDirectory::Hold), afresh when it was held. Returns 0
  // or an errno value; then `dir` is not held.
  int Hold(const std::string& dir);
  // Holds directory `name` of held directory `parent` as host directory `dir`
  // (HeldDirectory::HoldWithin); as Hold otherwise. EBADF when `parent` is not held.
  int HoldWithin(const std::string& parent, const std::string& name, const std::string& dir);
  // The held directory `dir`; null when it is not held.
  std::shared_ptr<const HeldDirectory> Find(const std::string& dir) const;
  void LetGo(const std::string& dir);
  void LetGoAll() { held_.clear(); }

 private:
  FileSystem* fs_;
  std::map<std::string, std::shared_ptr<HeldDirectory>> held_;
};

}  // namespace merlox::host

#endif  // MERLOX_HOST_HELD_DIRECTORY_H_
