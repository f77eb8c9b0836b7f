#ifndef MERLOX_HOST_FILE_SYSTEM_H_
#define MERLOX_HOST_FILE_SYSTEM_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace merlox::host {

// The permission bit that lets the owner write: a file without it is read-only.
constexpr unsigned kOwnerWrite = 0200;

// What the program needs to know of one host file or directory.
struct FileStat {
  enum class Type { kRegular, kDirectory, kOther };
  Type type = Type::kOther;
  uint64_t size = 0;
  int64_t mtimeSec = 0;  // modification time, seconds since the epoch
  int64_t mtimeNsec = 0;
  unsigned mode = 0;     // permission bits
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t ctimeSec = 0;  // change time: moves with every change of the file's data or status
  int64_t ctimeNsec = 0;
  // The file system's block for this file (st_blksize): on FAT through fusefat, its
  // cluster. 0 where it is not known.
  uint64_t blockSize = 0;
  // The bytes the file takes on its medium, as the file system tells its blocks.
  uint64_t allocated = 0;

  // The same file on the same device.
  bool SameFileAs(const FileStat& o) const { return device == o.device && inode == o.inode; }
  // The same file, and nothing of it changed: its size, modification time and change time
  // are as they were.
  bool UnchangedFrom(const FileStat& o) const {
    return SameFileAs(o) && size == o.size && mtimeSec == o.mtimeSec &&
           mtimeNsec == o.mtimeNsec && ctimeSec == o.ctimeSec && ctimeNsec == o.ctimeNsec;
  }
};

// Which file a status is of: its device and inode number; an inode of 0 is not known.
struct FileId {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool known() const { return inode != 0; }
  bool Is(const FileStat& st) const { return st.device == device && st.inode == inode; }
};

// One entry of a directory listing, in the order the directory delivers them. The type is
// the entry's own: a link is kLink whatever it points to (kUnknown only when the entry
// vanished before it could be asked).
struct DirEntry {
  enum class Type { kRegular, kDirectory, kLink, kOther, kUnknown };
  std::string name;
  Type type = Type::kUnknown;
};

// The space figure of a file system that tells none: larger than any file, and still a
// signed 64-bit figure.
constexpr uint64_t kUntoldSpace = static_cast<uint64_t>(INT64_MAX);

// The largest file of FAT (its directory entry holds the size in 32 bits): the least
// figure FileSystem::LargestFile ever gives, so a file no larger needs no question.
constexpr uint64_t kFatLargestFile = 0xFFFFFFFFull;

// The host file system as the program uses it: thin calls that return 0 or an errno value
// (EINTR is retried inside, never returned). It is called from several threads at once
// (the run's thread, the copy run's workers, the device flush's thread), so a decorator
// guards whatever it keeps between calls; SyncSkipsFiles, SyncFileSystem and SyncPath
// also run while the run's thread waits in a signal handler, and there take no lock and
// allocate nothing.
// Abstract so that tests can inject faults that cannot be produced for real (an I/O error,
// a drive that is not ready); the real implementation is PosixFileSystem.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual int Open(const std::string& path, int flags, unsigned mode, int* fd) = 0;
  // Makes reads and writes of an open file wait again (clears O_NONBLOCK): a file opened
  // without blocking, so that a FIFO put in its place cannot hang the open, is read as
  // any other once it is known to be a regular file.
  virtual int SetBlocking(int fd) = 0;
  virtual int Close(int fd) = 0;
  // Reads up to `count` bytes; `*done` is what arrived. Only a read that delivers 0 bytes
  // marks the end of the file: fewer bytes than asked for may come anywhere in a file
  // (network and FUSE file systems return short reads in the middle), and the copy and
  // the comparison rely on nothing more.
  virtual int Read(int fd, void* buffer, size_t count, size_t* done) = 0;
  // Writes all `count` bytes unless the device refuses; `*done` is what was stored.
  virtual int Write(int fd, const void* buffer, size_t count, size_t* done) = 0;
  virtual int Seek(int fd, int64_t offset, int whence, int64_t* position) = 0;
  // Moves up to `count` bytes from the position of `in` to the position of `out` inside
  // the kernel (copy_file_range), advancing both; `*done` is what moved. As with Read,
  // only 0 bytes moved marks the end of `in`. EXDEV, EINVAL, EOPNOTSUPP or ENOSYS say the
  // kernel declines for these two files, and the bytes go through Read and Write instead.
  virtual int CopyRange(int in, int out, size_t count, size_t* done) = 0;
  // The calls that take a `dirFd` name an entry `name` (one component) of the directory
  // open as `dirFd` (opened with O_PATH | O_DIRECTORY, see HeldDirectory), so that they
  // reach that very directory, whatever its path leads to by then.
  virtual int OpenAt(int dirFd, const std::string& name, int flags, unsigned mode, int* fd) = 0;
  // Creates an unnamed regular file of directory `dirFd`, open for writing, with
  // permission bits `mode` under the umask (O_TMPFILE): nothing of it stays on the disk
  // unless LinkUnnamed names it. EOPNOTSUPP (EISDIR from an older kernel) when the file
  // system has no unnamed files.
  virtual int OpenUnnamed(int dirFd, unsigned mode, int* fd) = 0;
  // Gives the unnamed file open as `fd` the name `name` in directory `dirFd` (linkat);
  // EEXIST when an entry of that name exists, which stays as it was.
  virtual int LinkUnnamed(int fd, int dirFd, const std::string& name) = 0;
  virtual int Stat(const std::string& path, FileStat* stat) = 0;  // follows links
  virtual int StatAt(int dirFd, const std::string& name, FileStat* stat) = 0;  // likewise
  virtual int FileStatOf(int fd, FileStat* stat) = 0;
  // The status of the entry at `path` itself: a last link is not followed (kOther).
  virtual int StatNoFollow(const std::string& path, FileStat* stat) = 0;
  // The mount that `path` is reached through (statx's mount id), so that a rename can be
  // known to be possible before it is asked for: two paths of one file system reached
  // through two mounts of it (a bind mount) cannot be renamed into each other. ENOSYS
  // where the host does not tell.
  virtual int MountOf(const std::string& path, uint64_t* mount) = 0;
  virtual int ReadDir(const std::string& path, std::vector<DirEntry>* entries) = 0;
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  // Renames only when nothing of the new name exists (EEXIST otherwise). Where the file
  // system has neither a rename that refuses to replace nor hard links (FAT and exFAT
  // through FUSE), the new name is seen to be free (lstat) and the file then renamed.
  virtual int RenameNoReplace(const std::string& from, const std::string& to) = 0;
  // Rename and RenameNoReplace of two entries of directory `dirFd`.
  virtual int RenameAt(int dirFd, const std::string& from, const std::string& to) = 0;
  virtual int RenameNoReplaceAt(int dirFd, const std::string& from, const std::string& to) = 0;
  // Renames the entry at host path `from` to entry `to` of the directory open as `toDirFd`
  // (a move within one mount: EXDEV otherwise, a bind mount included). With `replace` a
  // file of the new name is replaced; without it, only when nothing of the new name exists
  // (EEXIST otherwise), in RenameNoReplace's way where the file system has no such rename.
  virtual int RenameInto(const std::string& from, int toDirFd, const std::string& to,
                         bool replace) = 0;
  virtual int Unlink(const std::string& path) = 0;
  virtual int UnlinkAt(int dirFd, const std::string& name) = 0;
  // Removes directory `name` of the directory open as `dirFd` when it is empty: ENOTEMPTY
  // or EEXIST when it holds anything, ENOTDIR for a link or anything else.
  virtual int RemoveDirectoryAt(int dirFd, const std::string& name) = 0;
  // Makes a directory with the permission bits `mode`, under the umask.
  virtual int MakeDirectory(const std::string& path, unsigned mode) = 0;
  // Sets the modification time (and the access time to the same) of an open file.
  virtual int SetTimes(int fd, int64_t mtimeSec, int64_t mtimeNsec) = 0;
  virtual int SetMode(int fd, unsigned mode) = 0;
  // Space of the file system that holds `path`: total and available bytes; both
  // kUntoldSpace for a file system that tells no size (0 blocks, as fusefat gives), so
  // that only a write that finds the medium full says it is.
  virtual int Space(const std::string& path, uint64_t* total, uint64_t* available) = 0;
  // The largest file that the file system holding directory `dir` can keep, where it is
  // known to be a bound: kFatLargestFile on FAT (through the kernel's driver or fusefat),
  // UINT64_MAX elsewhere; never less than kFatLargestFile. A copy larger than that is
  // refused before it is written.
  virtual int LargestFile(const std::string& dir, uint64_t* bytes) = 0;
  virtual int SyncData(int fd) = 0;
  virtual int SyncDirectory(const std::string& path) = 0;
  // Writes the dirty pages of an open file to the device and waits for them
  // (sync_file_range): all that dropping its pages needs, without flushing its metadata.
  virtual int WriteOut(int fd) = 0;
  // Starts writing the dirty pages of an open file to the device (sync_file_range), and
  // does not wait: a WriteOut after it waits only for what is still on its way.
  virtual int StartWriteOut(int fd) = 0;
  // Drops the cached pages of an open file, so the next read comes from the device.
  virtual int DropCache(int fd) = 0;
  // Starts reading all of an open file into the cache (posix_fadvise WILLNEED): after
  // DropCache, what it reads comes from the device. A later read waits for what is still
  // on its way.
  virtual int Prefetch(int fd) = 0;
  // Writes everything cached of the file system that holds `path` to its device and waits
  // for it (syncfs). Returns 0 or an errno value: EIO, ENOSPC or EDQUOT when the device
  // refused a write made after the file was closed; ENOSYS where the file system has no
  // such call. On FUSE, whose servers write their medium through a device or image file
  // that syncfs of the mount does not reach, every cache of the host is written (sync).
  virtual int SyncFileSystem(const std::string& path) = 0;
  // True where SyncFileSystem does not reach the medium for the files of `path`'s file
  // system: FUSE passes it on to no file system server, so each file and directory
  // written has to be flushed by SyncPath.
  virtual bool SyncSkipsFiles(const std::string& path) = 0;
  // Flushes one file or directory, named by its path, with its metadata (fsync).
  virtual int SyncPath(const std::string& path) = 0;
};

// The real file system, over POSIX.
class PosixFileSystem : public FileSystem {
 public:
  int Open(const std::string& path, int flags, unsigned mode, int* fd) override;
  int SetBlocking(int fd) override;
  int Close(int fd) override;
  int Read(int fd, void* buffer, size_t count, size_t* done) override;
  int Write(int fd, const void* buffer, size_t count, size_t* done) override;
  int Seek(int fd, int64_t offset, int whence, int64_t* position) override;
  int CopyRange(int in, int out, size_t count, size_t* done) override;
  int OpenAt(int dirFd, const std::string& name, int flags, unsigned mode, int* fd) override;
  int OpenUnnamed(int dirFd, unsigned mode, int* fd) override;
  int LinkUnnamed(int fd, int dirFd, const std::string& name) override;
  int Stat(const std::string& path, FileStat* stat) override;
  int StatAt(int dirFd, const std::string& name, FileStat* stat) override;
  int FileStatOf(int fd, FileStat* stat) override;
  int StatNoFollow(const std::string& path, FileStat* stat) override;
  int MountOf(const std::string& path, uint64_t* mount) override;
  int ReadDir(const std::string& path, std::vector<DirEntry>* entries) override;
  int Rename(const std::string& from, const std::string& to) override;
  int RenameNoReplace(const std::string& from, const std::string& to) override;
  int RenameAt(int dirFd, const std::string& from, const std::string& to) override;
  int RenameNoReplaceAt(int dirFd, const std::string& from, const std::string& to) override;
  int RenameInto(const std::string& from, int toDirFd, const std::string& to,
                 bool replace) override;
  int Unlink(const std::string& path) override;
  int UnlinkAt(int dirFd, const std::string& name) override;
  int RemoveDirectoryAt(int dirFd, const std::string& name) override;
  int MakeDirectory(const std::string& path, unsigned mode) override;
  int SetTimes(int fd, int64_t mtimeSec, int64_t mtimeNsec) override;
  int SetMode(int fd, unsigned mode) override;
  int Space(const std::string& path, uint64_t* total, uint64_t* available) override;
  int LargestFile(const std::string& dir, uint64_t* bytes) override;
  int SyncData(int fd) override;
  int SyncDirectory(const std::string& path) override;
  int WriteOut(int fd) override;
  int StartWriteOut(int fd) override;
  int DropCache(int fd) override;
  int Prefetch(int fd) override;
  int SyncFileSystem(const std::string& path) override;
  bool SyncSkipsFiles(const std::string& path) override;
  int SyncPath(const std::string& path) override;

 private:
  // Whether a link by the descriptor itself has been refused (it needs a privilege):
  // from then on only the descriptor's /proc name is tried. The copy run's workers call
  // it side by side, so it is the one state here and atomic.
  std::atomic<bool> linkByDescriptorRefused_{false};
};

}  // namespace merlox::host

#endif  // MERLOX_HOST_FILE_SYSTEM_H_
