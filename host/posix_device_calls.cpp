// The calls of PosixFileSystem about a file's device: its space, the largest file it
// keeps, and the write-out of what the cache holds for it.
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <fstream>

#include "host/file_system.h"

namespace merlox::host {
namespace {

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

int PosixFileSystem::StartWriteOut(int fd) {
  int result;
  do {
    result = ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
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
