#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>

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

// The type of the mounted file system whose device is `device`, as the kernel lists its
// mounts ("fuse.fusefat"); "" when it is not found.
std::string MountType(uint64_t device) {
  std::ifstream mounts("/proc/self/mountinfo");
  const std::string wanted =
      std::to_string(major(device)) + ":" + std::to_string(minor(device));
  std::string line;
  while (std::getline(mounts, line)) {
    // "36 35 98:0 /root /mnt/point rw,noatime shared:1 - ext3 /dev/root rw"
    const size_t idStart = line.find(' ', line.find(' ') + 1);
    if (idStart == std::string::npos) continue;
    const size_t idEnd = line.find(' ', idStart + 1);
    if (line.compare(idStart + 1, idEnd - idStart - 1, wanted) != 0) continue;
    const size_t dash = line.find(" - ");
    if (dash == std::string::npos) return "";
    const size_t typeEnd = line.find(' ', dash + 3);
    return line.substr(dash + 3, typeEnd == std::string::npos ? std::string::npos
                                                               : typeEnd - dash - 3);
  }
  return "";
}

}  // namespace

int PosixFileSystem::Open(const std::string& path, int flags, unsigned mode, int* fd) {
  int result;
  do {
    result = ::open(path.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(mode));
  } while (result < 0 && errno == EINTR);
  if (result < 0) return errno;
  *fd = result;
  return 0;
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

int PosixFileSystem::OpenUnnamed(const std::string& dir, unsigned mode, int* fd) {
  int result;
  do {
    result = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, static_cast<mode_t>(mode));
  } while (result < 0 && errno == EINTR);
  if (result < 0) return errno;
  *fd = result;
  return 0;
}

int PosixFileSystem::LinkUnnamed(int fd, const std::string& path) {
  // Linking by the descriptor itself (AT_EMPTY_PATH) spares the kernel the walk through
  // /proc, but it needs a privilege; the descriptor's /proc name does not. Where the
  // descriptor is refused, the run uses only the /proc name from then on.
  if (!linkByDescriptorRefused_) {
    if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return 0;
    if (errno != ENOENT) return errno;
  }
  char name[64];
  std::snprintf(name, sizeof name, "/proc/self/fd/%d", fd);
  if (::linkat(AT_FDCWD, name, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) < 0) return errno;
  linkByDescriptorRefused_ = true;
  return 0;
}

int PosixFileSystem::Stat(const std::string& path, FileStat* out) {
  struct stat st;
  if (::stat(path.c_str(), &st) < 0) return errno;
  FillStat(st, out);
  return 0;
}

int PosixFileSystem::FileStatOf(int fd, FileStat* out) {
  struct stat st;
  if (::fstat(fd, &st) < 0) return errno;
  FillStat(st, out);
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
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the no-replace rename: a hard link cannot replace either.
  if (::link(from.c_str(), to.c_str()) == 0) return ::unlink(from.c_str()) < 0 ? errno : 0;
  if (errno != EPERM && errno != EOPNOTSUPP) return errno;
  // Nor hard links (FAT and exFAT sticks through FUSE): the name is seen to be free, then
  // the file is renamed. Only another program that makes the name in between can lose
  // its file; the program's own run never does.
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0) return EEXIST;
  if (errno != ENOENT) return errno;
  return ::rename(from.c_str(), to.c_str()) < 0 ? errno : 0;
}

int PosixFileSystem::Unlink(const std::string& path) {
  return ::unlink(path.c_str()) < 0 ? errno : 0;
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

int PosixFileSystem::Space(const std::string& path, uint64_t* total, uint64_t* available) {
  struct statvfs vfs;
  if (::statvfs(path.c_str(), &vfs) < 0) return errno;
  if (vfs.f_blocks == 0) {
    // A file system that tells no size (fusefat gives 0 blocks, and 0 free, whatever the
    // medium holds): not a disk without room, which would refuse every file.
    *total = *available = kUntoldSpace;
    return 0;
  }
  *total = static_cast<uint64_t>(vfs.f_blocks) * vfs.f_frsize;
  *available = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  return 0;
}

int PosixFileSystem::LargestFile(const std::string& dir, uint64_t* bytes) {
  *bytes = UINT64_MAX;
  struct statfs fs;
  if (::statfs(dir.c_str(), &fs) < 0) return errno;
  if (fs.f_type == MSDOS_SUPER_MAGIC) {
    *bytes = kFatLargestFile;
  } else if (fs.f_type == FUSE_SUPER_MAGIC) {
    // A FUSE file system names its driver only in the mount table.
    struct stat st;
    if (::stat(dir.c_str(), &st) < 0) return errno;
    if (MountType(st.st_dev) == "fuse.fusefat") *bytes = kFatLargestFile;
  }
  return 0;
}

int PosixFileSystem::SyncData(int fd) {
  return ::fdatasync(fd) < 0 ? errno : 0;
}

int PosixFileSystem::SyncDirectory(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int err = ::fsync(fd) < 0 ? errno : 0;
  ::close(fd);
  return err;
}

int PosixFileSystem::WriteOut(int fd) {
  int result;
  do {
    result = ::sync_file_range(fd, 0, 0,
                               SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                   SYNC_FILE_RANGE_WAIT_AFTER);
  } while (result < 0 && errno == EINTR);
  return result < 0 ? errno : 0;
}

int PosixFileSystem::DropCache(int fd) {
  return ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
}

int PosixFileSystem::Prefetch(int fd) { return ::posix_fadvise(fd, 0, 0, POSIX_FADV_WILLNEED); }

int PosixFileSystem::SyncFileSystem(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  int err = ::syncfs(fd) < 0 ? errno : 0;
  // A FUSE server writes its medium through the cache of the device or image file it
  // keeps open (fusefat does, and answers fsync without writing that cache), which no
  // syncfs of the FUSE mount reaches: only sync(2), which writes every cache, does.
  struct statfs fs;
  if (err == 0 && ::fstatfs(fd, &fs) == 0 && fs.f_type == FUSE_SUPER_MAGIC) ::sync();
  ::close(fd);
  return err;
}

bool PosixFileSystem::SyncSkipsFiles(const std::string& path) {
  // The kernel answers syncfs on a FUSE mount itself: the server that keeps the medium is
  // not asked, while it is asked for each fsync.
  struct statfs fs;
  return ::statfs(path.c_str(), &fs) == 0 && fs.f_type == FUSE_SUPER_MAGIC;
}

int PosixFileSystem::SyncPath(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  const int err = ::fsync(fd) < 0 ? errno : 0;
  ::close(fd);
  return err;
}

}  // namespace merlox::host
