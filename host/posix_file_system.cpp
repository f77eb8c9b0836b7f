#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "host/file_system.h"

namespace merlox::host {
namespace {

void FillStat(const struct stat& st, FileStat* out) {
  if (S_ISREG(st.st_mode)) {
    out->type = FileStat::Type::kRegular;
  } else if (S_ISDIR(st.st_mode)) {
    out->type = FileStat::Type::kDirectory;
  } else {
    out->type = FileStat::Type::kOther;
  }
  out->size = static_cast<uint64_t>(st.st_size);
  out->mtimeSec = st.st_mtim.tv_sec;
  out->mtimeNsec = st.st_mtim.tv_nsec;
  out->mode = st.st_mode & 07777;
  out->device = st.st_dev;
  out->inode = st.st_ino;
  out->ctimeSec = st.st_ctim.tv_sec;
  out->ctimeNsec = st.st_ctim.tv_nsec;
  out->blockSize = st.st_blksize > 0 ? static_cast<uint64_t>(st.st_blksize) : 0;
  out->allocated = st.st_blocks > 0 ? static_cast<uint64_t>(st.st_blocks) * 512 : 0;
}

DirEntry::Type EntryType(unsigned char d_type) {
  switch (d_type) {
    case DT_REG: return DirEntry::Type::kRegular;
    case DT_DIR: return DirEntry::Type::kDirectory;
    case DT_LNK: return DirEntry::Type::kLink;
    case DT_UNKNOWN: return DirEntry::Type::kUnknown;
    default: return DirEntry::Type::kOther;
  }
}

// Opens `name` relative to `dirFd` (AT_FDCWD: a path), retrying an interrupted open.
int OpenIn(int dirFd, const char* name, int flags, unsigned mode, int* fd) {
  int result;
  do {
    result = ::openat(dirFd, name, flags | O_CLOEXEC, static_cast<mode_t>(mode));
  } while (result < 0 && errno == EINTR);
  if (result < 0) return errno;
  *fd = result;
  return 0;
}

int StatIn(int dirFd, const char* name, FileStat* out) {
  struct stat st;
  if (::fstatat(dirFd, name, &st, 0) < 0) return errno;
  FillStat(st, out);
  return 0;
}

// Renames without replacing, between two directories (AT_FDCWD: paths). Where the file
// system has no rename that refuses to replace, a hard link cannot replace either; where
// it has no hard links (FAT and exFAT sticks through FUSE), the name is seen to be free,
// then the file is renamed. Only another program that makes the name in between can lose
// its file; the program's own run never does.
int RenameNoReplaceIn(int fromDir, const char* from, int toDir, const char* to) {
  if (::renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (::linkat(fromDir, from, toDir, to, 0) == 0) {
    return ::unlinkat(fromDir, from, 0) < 0 ? errno : 0;
  }
  if (errno != EPERM && errno != EOPNOTSUPP) return errno;
  struct stat st;
  if (::fstatat(toDir, to, &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  if (errno != ENOENT) return errno;
  return ::renameat(fromDir, from, toDir, to) < 0 ? errno : 0;
}

}  // namespace

int PosixFileSystem::Open(const std::string& path, int flags, unsigned mode, int* fd) {
  return OpenIn(AT_FDCWD, path.c_str(), flags, mode, fd);
}

int PosixFileSystem::OpenAt(int dirFd, const std::string& name, int flags, unsigned mode,
                            int* fd) {
  return OpenIn(dirFd, name.c_str(), flags, mode, fd);
}

int PosixFileSystem::SetBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return errno;
  if ((flags & O_NONBLOCK) == 0) return 0;
  return ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0 ? errno : 0;
}

int PosixFileSystem::Close(int fd) {
  // A close interrupted by a signal has still released the descriptor on Linux.
  if (::close(fd) < 0 && errno != EINTR) return errno;
  return 0;
}

int PosixFileSystem::Read(int fd, void* buffer, size_t count, size_t* done) {
  *done = 0;
  char* at = static_cast<char*>(buffer);
  // Short reads from pipes and slow devices are completed here, so a caller sees fewer
  // bytes only at the end of the file.
  while (*done < count) {
    ssize_t got = ::read(fd, at + *done, count - *done);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) break;
    *done += static_cast<size_t>(got);
  }
  return 0;
}

int PosixFileSystem::Write(int fd, const void* buffer, size_t count, size_t* done) {
  *done = 0;
  const char* at = static_cast<const char*>(buffer);
  while (*done < count) {
    ssize_t put = ::write(fd, at + *done, count - *done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (put == 0) return ENOSPC;
    *done += static_cast<size_t>(put);
  }
  return 0;
}

int PosixFileSystem::Seek(int fd, int64_t offset, int whence, int64_t* position) {
  off_t result = ::lseek(fd, static_cast<off_t>(offset), whence);
  if (result < 0) return errno;
  *position = result;
  return 0;
}

int PosixFileSystem::CopyRange(int in, int out, size_t count, size_t* done) {
  *done = 0;
  ssize_t moved;
  do {
    moved = ::copy_file_range(in, nullptr, out, nullptr, count, 0);
  } while (moved < 0 && errno == EINTR);
  if (moved < 0) return errno;
  *done = static_cast<size_t>(moved);
  return 0;
}

int PosixFileSystem::OpenUnnamed(int dirFd, unsigned mode, int* fd) {
  // Read and write: a copy read back from its device is read through this descriptor.
  return OpenIn(dirFd, ".", O_TMPFILE | O_RDWR, mode, fd);
}

int PosixFileSystem::LinkUnnamed(int fd, int dirFd, const std::string& name) {
  // Linking by the descriptor itself (AT_EMPTY_PATH) spares the kernel the walk through
  // /proc, but it needs a privilege; the descriptor's /proc name does not. Where the
  // descriptor is refused, the run uses only the /proc name from then on.
  if (!linkByDescriptorRefused_) {
    if (::linkat(fd, "", dirFd, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
    if (errno != ENOENT) return errno;
  }
  char proc[64];
  std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
  if (::linkat(AT_FDCWD, proc, dirFd, name.c_str(), AT_SYMLINK_FOLLOW) < 0) return errno;
  linkByDescriptorRefused_ = true;
  return 0;
}

int PosixFileSystem::Stat(const std::string& path, FileStat* out) {
  return StatIn(AT_FDCWD, path.c_str(), out);
}

int PosixFileSystem::StatAt(int dirFd, const std::string& name, FileStat* out) {
  return StatIn(dirFd, name.c_str(), out);
}

int PosixFileSystem::FileStatOf(int fd, FileStat* out) {
  struct stat st;
  if (::fstat(fd, &st) < 0) return errno;
  FillStat(st, out);
  return 0;
}

int PosixFileSystem::StatNoFollow(const std::string& path, FileStat* out) {
  struct stat st;
  if (::lstat(path.c_str(), &st) < 0) return errno;
  FillStat(st, out);
  return 0;
}

int PosixFileSystem::MountOf(const std::string& path, uint64_t* mount) {
  struct statx st;
  if (::statx(AT_FDCWD, path.c_str(), AT_NO_AUTOMOUNT, STATX_MNT_ID, &st) < 0) return errno;
  // A kernel older than the mount id fills in everything else.
  if ((st.stx_mask & STATX_MNT_ID) == 0) return ENOSYS;
  *mount = st.stx_mnt_id;
  return 0;
}

int PosixFileSystem::ReadDir(const std::string& path, std::vector<DirEntry>* entries) {
  entries->clear();
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return errno;
  errno = 0;
  while (struct dirent* ent = ::readdir(dir)) {
    if (ent->d_name[0] == '.' &&
        (ent->d_name[1] == 0 || (ent->d_name[1] == '.' && ent->d_name[2] == 0))) {
      continue;
    }
    DirEntry::Type type = EntryType(ent->d_type);
    if (type == DirEntry::Type::kUnknown) {
      // A file system that does not tell types in its listing: the entry itself is asked,
      // without following a link, so that a link to a directory never passes for one.
      struct stat st;
      if (::fstatat(::dirfd(dir), ent->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        type = S_ISREG(st.st_mode)   ? DirEntry::Type::kRegular
               : S_ISDIR(st.st_mode) ? DirEntry::Type::kDirectory
               : S_ISLNK(st.st_mode) ? DirEntry::Type::kLink
                                     : DirEntry::Type::kOther;
      }
    }
    entries->push_back(DirEntry{ent->d_name, type});
  }
  int err = errno;
  ::closedir(dir);
  return err;
}

int PosixFileSystem::Rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) < 0 ? errno : 0;
}

int PosixFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  return RenameNoReplaceIn(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str());
}

int PosixFileSystem::RenameAt(int dirFd, const std::string& from, const std::string& to) {
  return ::renameat(dirFd, from.c_str(), dirFd, to.c_str()) < 0 ? errno : 0;
}

int PosixFileSystem::RenameNoReplaceAt(int dirFd, const std::string& from,
                                       const std::string& to) {
  return RenameNoReplaceIn(dirFd, from.c_str(), dirFd, to.c_str());
}

int PosixFileSystem::RenameInto(const std::string& from, int toDirFd, const std::string& to,
                                bool replace) {
  if (replace) return ::renameat(AT_FDCWD, from.c_str(), toDirFd, to.c_str()) < 0 ? errno : 0;
  return RenameNoReplaceIn(AT_FDCWD, from.c_str(), toDirFd, to.c_str());
}

int PosixFileSystem::Unlink(const std::string& path) {
  return ::unlink(path.c_str()) < 0 ? errno : 0;
}

int PosixFileSystem::UnlinkAt(int dirFd, const std::string& name) {
  return ::unlinkat(dirFd, name.c_str(), 0) < 0 ? errno : 0;
}

int PosixFileSystem::RemoveDirectoryAt(int dirFd, const std::string& name) {
  return ::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) < 0 ? errno : 0;
}

int PosixFileSystem::MakeDirectory(const std::string& path, unsigned mode) {
  return ::mkdir(path.c_str(), static_cast<mode_t>(mode)) < 0 ? errno : 0;
}

int PosixFileSystem::SetTimes(int fd, int64_t mtimeSec, int64_t mtimeNsec) {
  struct timespec times[2];
  times[0].tv_sec = mtimeSec;
  times[0].tv_nsec = mtimeNsec;
  times[1] = times[0];
  return ::futimens(fd, times) < 0 ? errno : 0;
}

int PosixFileSystem::SetMode(int fd, unsigned mode) {
  return ::fchmod(fd, static_cast<mode_t>(mode)) < 0 ? errno : 0;
}

}  // namespace merlox::host
