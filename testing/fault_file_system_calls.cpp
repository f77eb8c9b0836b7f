// The calls of the fault file system: each is noted in the event log (Enter), fails where
// a fault was set for it, and is otherwise passed on to the host's file system.
#include "testing/fault_file_system.h"

namespace merlox::testing {

// Forwards file-system calls to the host once Enter has let them through. An override works out
// the path to log, from its argument or from the descriptor's noted name, and hands it to Enter; a
// nonzero answer is returned without reaching the host, except in Close, which releases the
// descriptor anyway. Successful opens note the path under the new descriptor, and Close drops it,
// so calls in between can be logged and failed by path. Stat results get a reported device number
// only after the host has succeeded.
int FaultFileSystem::Open(const std::string& path, int flags, unsigned mode, int* fd) {
  if (const int err = Enter(FsCall::kOpen, path)) return err;
  const int err = PosixFileSystem::Open(path, flags, mode, fd);
  if (err == 0) NoteOpen(*fd, path);
  return err;
}

int FaultFileSystem::Close(int fd) {
  // A close that fails still releases the descriptor, as close(2) does.
  const int err = Enter(FsCall::kClose, PathOf(fd));
  // The name goes before the host closes the descriptor: once released, the same number may be
  // given to an open on another thread, and erasing afterwards would drop that file's entry.
  NoteClosed(fd);
  const int closed = PosixFileSystem::Close(fd);
  // The injected error wins over whatever the host's close returned.
  return err != 0 ? err : closed;
}

int FaultFileSystem::Read(int fd, void* buffer, size_t count, size_t* done) {
  const std::string path = PathOf(fd);
  // Runs before Enter, so a fault the hook adds already hits this read. No lock is held here, so
  // the hook may call Fail, but reads on several threads may run it at once.
  if (beforeRead) beforeRead(path);
  if (const int err = Enter(FsCall::kRead, path, " " + std::to_string(count))) {
    *done = 0;
    return err;
  }
  return PosixFileSystem::Read(fd, buffer, count, done);
}

int FaultFileSystem::Write(int fd, const void* buffer, size_t count, size_t* done) {
  // The requested count is logged, not the number of bytes the host ends up writing.
  if (const int err = Enter(FsCall::kWrite, PathOf(fd), " " + std::to_string(count))) {
    *done = 0;
    return err;
  }
  return PosixFileSystem::Write(fd, buffer, count, done);
}

int FaultFileSystem::Seek(int fd, int64_t offset, int whence, int64_t* position) {
  if (const int err = Enter(FsCall::kSeek, PathOf(fd))) return err;
  return PosixFileSystem::Seek(fd, offset, whence, position);
}

int FaultFileSystem::Stat(const std::string& path, host::FileStat* stat) {
  if (const int err = Enter(FsCall::kStat, path)) return err;
  const int err = PosixFileSystem::Stat(path, stat);
  // The path is looked up just as the caller wrote it: a device reported for "/tmp/x" does not
  // apply to "/tmp/x/".
  if (err == 0) ApplyDevice(path, stat);
  return err;
}

int FaultFileSystem::FileStatOf(int fd, host::FileStat* stat) {
  // This is the name noted for the descriptor, so a device reported for that path still applies
  // after the file has been renamed.
  const std::string path = PathOf(fd);
  if (const int err = Enter(FsCall::kFileStatOf, path)) return err;
  const int err = PosixFileSystem::FileStatOf(fd, stat);
  if (err == 0) ApplyDevice(path, stat);
  return err;
}

int FaultFileSystem::StatNoFollow(const std::string& path, host::FileStat* stat) {
  if (const int err = Enter(FsCall::kStatNoFollow, path)) return err;
  const int err = PosixFileSystem::StatNoFollow(path, stat);
  if (err == 0) ApplyDevice(path, stat);
  return err;
}

int FaultFileSystem::MountOf(const std::string& path, uint64_t* mount) {
  if (const int err = Enter(FsCall::kMountOf, path)) return err;
  {
    // The lock covers only the lookup and is released before the host is asked. A reported mount
    // is returned without asking the host, so the path need not exist, but a fault set for the
    // call comes first.
    std::lock_guard<std::mutex> lock(mutex_);
    const auto reported = mounts_.find(path);
    if (reported != mounts_.end()) {
      *mount = reported->second;
      return 0;
    }
  }
  return PosixFileSystem::MountOf(path, mount);
}

int FaultFileSystem::ReadDir(const std::string& path, std::vector<host::DirEntry>* entries) {
  if (const int err = Enter(FsCall::kReadDir, path)) return err;
  return PosixFileSystem::ReadDir(path, entries);
}

int FaultFileSystem::Rename(const std::string& from, const std::string& to) {
  // The target is only log detail: a fault matches on the source path, so one set on the target's
  // path has no effect here. Names noted for open descriptors stay as they were.
  if (const int err = Enter(FsCall::kRename, from, " " + to)) return err;
  return PosixFileSystem::Rename(from, to);
}

int FaultFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  // A kind of its own: a fault on kRename leaves this call alone, and the reverse.
  if (const int err = Enter(FsCall::kRenameNoReplace, from, " " + to)) return err;
  return PosixFileSystem::RenameNoReplace(from, to);
}

int FaultFileSystem::Unlink(const std::string& path) {
  if (const int err = Enter(FsCall::kUnlink, path)) return err;
  return PosixFileSystem::Unlink(path);
}

int FaultFileSystem::SetTimes(int fd, int64_t mtimeSec, int64_t mtimeNsec) {
  // Only the path is logged; the times handed over do not appear in the event.
  if (const int err = Enter(FsCall::kSetTimes, PathOf(fd))) return err;
  return PosixFileSystem::SetTimes(fd, mtimeSec, mtimeNsec);
}

int FaultFileSystem::SetMode(int fd, unsigned mode) {
  if (const int err = Enter(FsCall::kSetMode, PathOf(fd))) return err;
  return PosixFileSystem::SetMode(fd, mode);
}

int FaultFileSystem::Space(const std::string& path, uint64_t* total, uint64_t* available) {
  if (const int err = Enter(FsCall::kSpace, path)) return err;
  return PosixFileSystem::Space(path, total, available);
}

int FaultFileSystem::SyncData(int fd) {
  // Logged as "sync", apart from "fsync", "syncdir" and "syncfs", so a test can fail one kind of
  // flush and leave the others working.
  if (const int err = Enter(FsCall::kSyncData, PathOf(fd))) return err;
  return PosixFileSystem::SyncData(fd);
}

int FaultFileSystem::SyncDirectory(const std::string& path) {
  if (const int err = Enter(FsCall::kSyncDirectory, path)) return err;
  return PosixFileSystem::SyncDirectory(path);
}

int FaultFileSystem::DropCache(int fd) {
  if (const int err = Enter(FsCall::kDropCache, PathOf(fd))) return err;
  return PosixFileSystem::DropCache(fd);
}

int FaultFileSystem::Prefetch(int fd) {
  if (const int err = Enter(FsCall::kPrefetch, PathOf(fd))) return err;
  return PosixFileSystem::Prefetch(fd);
}

int FaultFileSystem::CopyRange(int in, int out, size_t count, size_t* done) {
  const std::string path = PathOf(in);
  // A copy inside the kernel reads the source too, so the same hook runs for it. A fault on kRead
  // does not reach this call, though: to make a source unreadable either way, set one on
  // kCopyRange as well.
  if (beforeRead) beforeRead(path);
  // The event and the fault go by the source's path; the output descriptor is not named in either.
  if (const int err = Enter(FsCall::kCopyRange, path, " " + std::to_string(count))) {
    *done = 0;
    return err;
  }
  return PosixFileSystem::CopyRange(in, out, count, done);
}

int FaultFileSystem::OpenAt(int dirFd, const std::string& name, int flags, unsigned mode,
                            int* fd) {
  const std::string path = PathIn(dirFd, name);
  if (const int err = Enter(FsCall::kOpen, path)) return err;
  const int err = PosixFileSystem::OpenAt(dirFd, name, flags, mode, fd);
  // Noting the joined path lets the new descriptor serve as dirFd in turn: "x" opened in "/tmp" is
  // "/tmp/x", and "a" in it becomes "/tmp/x/a".
  if (err == 0) NoteOpen(*fd, path);
  return err;
}

int FaultFileSystem::OpenUnnamed(int dirFd, unsigned mode, int* fd) {
  const std::string dir = PathOf(dirFd);
  // The fault goes by the directory's path, as the file has no name yet.
  if (const int err = Enter(FsCall::kOpenUnnamed, dir)) return err;
  const int err = PosixFileSystem::OpenUnnamed(dirFd, mode, fd);
  // Later writes show up as "write /tmp/x/(unnamed) 512". Two unnamed files in one directory share
  // this name, so a fault on it hits both.
  if (err == 0) NoteOpen(*fd, dir + "/(unnamed)");
  return err;
}

int FaultFileSystem::LinkUnnamed(int fd, int dirFd, const std::string& name) {
  const std::string path = PathIn(dirFd, name);
  if (const int err = Enter(FsCall::kLinkUnnamed, path)) return err;
  const int err = PosixFileSystem::LinkUnnamed(fd, dirFd, name);
  // From here on the descriptor goes by its final path in the log and in fault lookups. If the
  // link fails, it keeps its unnamed name.
  if (err == 0) NoteOpen(fd, path);
  return err;
}

int FaultFileSystem::StatAt(int dirFd, const std::string& name, host::FileStat* stat) {
  const std::string path = PathIn(dirFd, name);
  if (const int err = Enter(FsCall::kStat, path)) return err;
  const int err = PosixFileSystem::StatAt(dirFd, name, stat);
  // The joined path is the key, so a device reported for a host path applies here as in Stat.
  if (err == 0) ApplyDevice(path, stat);
  return err;
}

int FaultFileSystem::RenameAt(int dirFd, const std::string& from, const std::string& to) {
  // Both names are joined to the directory: "a" to "b" in "/tmp/x" is logged as "rename /tmp/x/a
  // /tmp/x/b", just as Rename with full paths would be.
  if (const int err = Enter(FsCall::kRename, PathIn(dirFd, from), " " + PathIn(dirFd, to))) {
    return err;
  }
  return PosixFileSystem::RenameAt(dirFd, from, to);
}

int FaultFileSystem::RenameNoReplaceAt(int dirFd, const std::string& from,
                                       const std::string& to) {
  if (const int err = Enter(FsCall::kRenameNoReplace, PathIn(dirFd, from),
                            " " + PathIn(dirFd, to))) {
    return err;
  }
  return PosixFileSystem::RenameNoReplaceAt(dirFd, from, to);
}

int FaultFileSystem::UnlinkAt(int dirFd, const std::string& name) {
  if (const int err = Enter(FsCall::kUnlink, PathIn(dirFd, name))) return err;
  return PosixFileSystem::UnlinkAt(dirFd, name);
}

int FaultFileSystem::RenameInto(const std::string& from, int toDirFd, const std::string& to,
                                bool replace) {
  // Here `from` is a path already and only the target is joined to its directory. The fault goes
  // by `from`, and `replace` matters only to the host call.
  if (const int err = Enter(FsCall::kRenameInto, from, " " + PathIn(toDirFd, to))) {
    return err;
  }
  return PosixFileSystem::RenameInto(from, toDirFd, to, replace);
}

int FaultFileSystem::RemoveDirectoryAt(int dirFd, const std::string& name) {
  // Counted apart from kUnlink, so a fault on deleting files leaves directory removal working.
  if (const int err = Enter(FsCall::kRemoveDirectory, PathIn(dirFd, name))) return err;
  return PosixFileSystem::RemoveDirectoryAt(dirFd, name);
}

int FaultFileSystem::MakeDirectory(const std::string& path, unsigned mode) {
  if (const int err = Enter(FsCall::kMakeDirectory, path)) return err;
  return PosixFileSystem::MakeDirectory(path, mode);
}

int FaultFileSystem::WriteOut(int fd) {
  if (const int err = Enter(FsCall::kWriteOut, PathOf(fd))) return err;
  return PosixFileSystem::WriteOut(fd);
}

int FaultFileSystem::StartWriteOut(int fd) {
  // Has its own kind, so a fault set on kWriteOut does not fail this call.
  if (const int err = Enter(FsCall::kStartWriteOut, PathOf(fd))) return err;
  return PosixFileSystem::StartWriteOut(fd);
}

int FaultFileSystem::SyncFileSystem(const std::string& path) {
  if (const int err = Enter(FsCall::kSyncFileSystem, path)) return err;
  return PosixFileSystem::SyncFileSystem(path);
}

int FaultFileSystem::SyncPath(const std::string& path) {
  // Goes by the given path, so it needs no descriptor noted beforehand.
  if (const int err = Enter(FsCall::kSyncPath, path)) return err;
  return PosixFileSystem::SyncPath(path);
}

}  // namespace merlox::testing
