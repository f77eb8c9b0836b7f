// The calls of the file system that DeviceFlush passes on, noting what they write.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include <mutex>

#include "host/device_flush.h"
#include "host/dos_path.h"

namespace merlox::host {

// Puts a path at the head of the list for the next flush. An empty path adds no node but sets
// unnoted_, so Dirty() still turns true and the flush of the whole file system is made.
void DeviceFlush::Note(const std::string& path) {
  // Called with lock_ held.
  if (path.empty()) {
    unnoted_ = true;
    return;
  }
  // A path already in the set keeps its first place in the list. Flush clears the set together
  // with the list, so a later write notes the path afresh.
  if (!notedSet_.insert(path).second) return;
  // The node is complete, link included, before the store shows it, since the flush's thread may
  // read noted_ without the lock. A plain load and store is enough because calls of Note, and the
  // taking of the list in Flush, run under lock_.
  noted_.store(new Node{path, noted_.load()});
}

// Takes lock_ itself, so a caller must not hold it: the mutex is not recursive. The directory is
// noted second and, when new, stands before the path in the list.
void DeviceFlush::NoteWithDirectory(const std::string& path) {
  std::lock_guard<std::mutex> guard(lock_);
  Note(path);
  if (!path.empty()) Note(DirectoryOfHostPath(path));
}

// From D/.t1 to D/a.txt this notes D/a.txt, then D, then D again, which the set drops. The lock is
// taken only after NoteWithDirectory has let it go.
void DeviceFlush::NoteRenamed(const std::string& from, const std::string& to) {
  NoteWithDirectory(to);
  std::lock_guard<std::mutex> guard(lock_);
  // An empty old path goes to Note as it is, to mark the flush as due.
  Note(from.empty() ? from : DirectoryOfHostPath(from));
}

// With the directory unknown the result is empty, not the bare name, which would be a path
// relative to the working directory.
std::string DeviceFlush::PathIn(int dirFd, const std::string& name) {
  const std::string dir = DirectoryPath(dirFd);
  return dir.empty() ? dir : JoinHostPath(dir, name);
}

// Copies the path recorded for the descriptor under the lock and asks the kernel only after
// letting it go. Callers must not hold lock_.
std::string DeviceFlush::DirectoryPath(int dirFd) {
  std::string dirPath;
  {
    std::lock_guard<std::mutex> guard(lock_);
    const auto dir = descriptors_.find(dirFd);
    if (dir != descriptors_.end()) dirPath = dir->second;
  }
  // A descriptor that OpenAt recorded with an empty path comes here too and is asked about again.
  if (dirPath.empty()) {
    // A directory held through another file system than this one: the kernel tells
    // where its descriptor leads.
    char proc[64];
    char target[4096];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", dirFd);
    const ssize_t length = ::readlink(proc, target, sizeof target);
    // readlink cuts a long target without an error, so a full buffer (4096 bytes) counts as
    // unknown, while 4095 bytes are taken. A target without a leading slash, such as that of a
    // pipe, is no host path.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof target || target[0] != '/') {
      return "";
    }
    // readlink writes no terminating NUL, so the length must be given.
    dirPath.assign(target, static_cast<size_t>(length));
  }
  return dirPath;
}

void DeviceFlush::NoteRenamedIn(int dirFd, const std::string& from, const std::string& to) {
  NoteRenamed(PathIn(dirFd, from), PathIn(dirFd, to));
}

// The path is found before the lock is taken, because DirectoryPath takes the same lock.
void DeviceFlush::NoteDirectory(int dirFd) {
  const std::string dir = DirectoryPath(dirFd);
  std::lock_guard<std::mutex> guard(lock_);
  Note(dir);
}

// Notes the path recorded for the descriptor, without its directory: times and mode belong to the
// file itself, not to its directory entry. A descriptor with no entry notes nothing.
void DeviceFlush::NoteDescriptor(int fd) {
  std::lock_guard<std::mutex> guard(lock_);
  const auto known = descriptors_.find(fd);
  if (known != descriptors_.end()) Note(known->second);
}

// The caller must own the list, having taken it off noted_. Flush frees it only after the flush's
// thread has answered.
void DeviceFlush::Free(Node* list) {
  while (list != nullptr) {
    Node* next = list->next;
    delete list;
    list = next;
  }
}

// Read-only opens are recorded as well: OpenAt and SetTimes later need the path of a directory
// opened that way.
int DeviceFlush::Open(const std::string& path, int flags, unsigned mode, int* fd) {
  const int err = fs_.Open(path, flags, mode, fd);
  if (err != 0) return err;
  // O_RDONLY is 0 on Linux and cannot be tested as a bit, so the flags that can change something
  // are tested: O_RDONLY | O_DIRECTORY gives false, O_RDONLY | O_CREAT true.
  const bool writes = (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0;
  if (writes) NoteWithDirectory(path);
  std::lock_guard<std::mutex> guard(lock_);
  descriptors_[*fd] = path;
  return 0;
}

int DeviceFlush::SetBlocking(int fd) { return fs_.SetBlocking(fd); }

int DeviceFlush::Close(int fd) {
  {
    // The entry goes before the descriptor is closed. Once closed, its number may be given to
    // another thread's Open, whose new entry a later erase would remove.
    std::lock_guard<std::mutex> guard(lock_);
    descriptors_.erase(fd);
  }
  return fs_.Close(fd);
}

int DeviceFlush::Read(int fd, void* buffer, size_t count, size_t* done) {
  return fs_.Read(fd, buffer, count, done);
}

// Notes nothing, as does CopyRange: the path was noted when the file was opened for writing.
int DeviceFlush::Write(int fd, const void* buffer, size_t count, size_t* done) {
  return fs_.Write(fd, buffer, count, done);
}

int DeviceFlush::Seek(int fd, int64_t offset, int whence, int64_t* position) {
  return fs_.Seek(fd, offset, whence, position);
}

int DeviceFlush::CopyRange(int in, int out, size_t count, size_t* done) {
  return fs_.CopyRange(in, out, count, done);
}

int DeviceFlush::OpenAt(int dirFd, const std::string& name, int flags, unsigned mode,
                        int* fd) {
  const int err = fs_.OpenAt(dirFd, name, flags, mode, fd);
  if (err != 0) return err;
  const std::string path = PathIn(dirFd, name);
  const bool writes = (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0;
  if (writes) NoteWithDirectory(path);
  std::lock_guard<std::mutex> guard(lock_);
  descriptors_[*fd] = path;
  return 0;
}

// The file has no name to note yet, so its directory makes the flush due. The descriptor gets its
// entry in LinkUnnamed.
int DeviceFlush::OpenUnnamed(int dirFd, unsigned mode, int* fd) {
  const int err = fs_.OpenUnnamed(dirFd, mode, fd);
  if (err == 0) NoteDirectory(dirFd);
  return err;
}

int DeviceFlush::LinkUnnamed(int fd, int dirFd, const std::string& name) {
  const int err = fs_.LinkUnnamed(fd, dirFd, name);
  if (err == 0) {
    const std::string path = PathIn(dirFd, name);
    NoteWithDirectory(path);
    std::lock_guard<std::mutex> guard(lock_);
    // From here on SetTimes and SetMode on this descriptor can note the file by its name.
    descriptors_[fd] = path;
  }
  return err;
}

int DeviceFlush::Stat(const std::string& path, FileStat* stat) { return fs_.Stat(path, stat); }

int DeviceFlush::StatAt(int dirFd, const std::string& name, FileStat* stat) {
  return fs_.StatAt(dirFd, name, stat);
}

int DeviceFlush::FileStatOf(int fd, FileStat* stat) { return fs_.FileStatOf(fd, stat); }

int DeviceFlush::StatNoFollow(const std::string& path, FileStat* stat) {
  return fs_.StatNoFollow(path, stat);
}

int DeviceFlush::MountOf(const std::string& path, uint64_t* mount) {
  return fs_.MountOf(path, mount);
}

int DeviceFlush::ReadDir(const std::string& path, std::vector<DirEntry>* entries) {
  return fs_.ReadDir(path, entries);
}

int DeviceFlush::Rename(const std::string& from, const std::string& to) {
  const int err = fs_.Rename(from, to);
  // Only a rename that succeeded is noted; a failed one left nothing to flush.
  if (err == 0) NoteRenamed(from, to);
  return err;
}

int DeviceFlush::RenameNoReplace(const std::string& from, const std::string& to) {
  const int err = fs_.RenameNoReplace(from, to);
  if (err == 0) NoteRenamed(from, to);
  return err;
}

int DeviceFlush::RenameAt(int dirFd, const std::string& from, const std::string& to) {
  const int err = fs_.RenameAt(dirFd, from, to);
  if (err == 0) NoteRenamedIn(dirFd, from, to);
  return err;
}

int DeviceFlush::RenameNoReplaceAt(int dirFd, const std::string& from, const std::string& to) {
  const int err = fs_.RenameNoReplaceAt(dirFd, from, to);
  if (err == 0) NoteRenamedIn(dirFd, from, to);
  return err;
}

int DeviceFlush::RenameInto(const std::string& from, int toDirFd, const std::string& to,
                            bool replace) {
  const int err = fs_.RenameInto(from, toDirFd, to, replace);
  // The old name is a full host path already; only the new one is relative to a descriptor.
  if (err == 0) NoteRenamed(from, PathIn(toDirFd, to));
  return err;
}

int DeviceFlush::RemoveDirectoryAt(int dirFd, const std::string& name) {
  const int err = fs_.RemoveDirectoryAt(dirFd, name);
  // The removed name can no longer be flushed; the change is in the directory that held it.
  if (err == 0) NoteDirectory(dirFd);
  return err;
}

int DeviceFlush::UnlinkAt(int dirFd, const std::string& name) {
  const int err = fs_.UnlinkAt(dirFd, name);
  if (err == 0) NoteDirectory(dirFd);
  return err;
}

int DeviceFlush::Unlink(const std::string& path) {
  const int err = fs_.Unlink(path);
  if (err == 0) {
    std::lock_guard<std::mutex> guard(lock_);
    Note(DirectoryOfHostPath(path));
  }
  return err;
}

int DeviceFlush::MakeDirectory(const std::string& path, unsigned mode) {
  const int err = fs_.MakeDirectory(path, mode);
  if (err == 0) NoteWithDirectory(path);
  return err;
}

int DeviceFlush::SetTimes(int fd, int64_t mtimeSec, int64_t mtimeNsec) {
  const int err = fs_.SetTimes(fd, mtimeSec, mtimeNsec);
  if (err == 0) NoteDescriptor(fd);
  return err;
}

int DeviceFlush::SetMode(int fd, unsigned mode) {
  const int err = fs_.SetMode(fd, mode);
  if (err == 0) NoteDescriptor(fd);
  return err;
}

int DeviceFlush::Space(const std::string& path, uint64_t* total, uint64_t* available) {
  return fs_.Space(path, total, available);
}

int DeviceFlush::LargestFile(const std::string& dir, uint64_t* bytes) {
  return fs_.LargestFile(dir, bytes);
}

// The sync calls take nothing off the list, so Dirty() stays true after them until Flush. The
// flush's thread calls fs_ directly, not these.
int DeviceFlush::SyncData(int fd) { return fs_.SyncData(fd); }

int DeviceFlush::SyncDirectory(const std::string& path) { return fs_.SyncDirectory(path); }

int DeviceFlush::WriteOut(int fd) { return fs_.WriteOut(fd); }

int DeviceFlush::StartWriteOut(int fd) { return fs_.StartWriteOut(fd); }

int DeviceFlush::DropCache(int fd) { return fs_.DropCache(fd); }

int DeviceFlush::Prefetch(int fd) { return fs_.Prefetch(fd); }

int DeviceFlush::SyncFileSystem(const std::string& path) { return fs_.SyncFileSystem(path); }

bool DeviceFlush::SyncSkipsFiles(const std::string& path) { return fs_.SyncSkipsFiles(path); }

int DeviceFlush::SyncPath(const std::string& path) { return fs_.SyncPath(path); }

}  // namespace merlox::host
