#ifndef MERLOX_HOST_DEVICE_FLUSH_H_
#define MERLOX_HOST_DEVICE_FLUSH_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "host/file_system.h"

namespace merlox::host {

// Brings what the run wrote to the device, so that a medium pulled at a disk change or
// after the end holds every copy the run reported.
//
// It is the file system the run writes through: every call is passed on to `fs`, and the
// paths of the calls that write (a file opened for writing, a name linked or renamed, a
// directory made or removed, a time stamp set) and of their directories are noted until the next
// flush. A flush is one SyncFileSystem of the destination; where that does not reach the
// medium's files (SyncSkipsFiles, or ENOSYS and the like from it) every noted path is
// flushed on its own by SyncPath.
//
// The flush itself runs on a thread of its own, so that the caller can show its progress
// meanwhile, and so that an ending signal can have it done too (SetEndTarget). The calls
// are made from several threads at once (the run's and the copy run's workers): what they
// note is kept under one lock. The flush's own path takes no lock and allocates nothing,
// nor may the calls it makes of `fs` (SyncSkipsFiles, SyncFileSystem, SyncPath): it runs
// while the run's thread may wait in a signal handler.
class DeviceFlush : public FileSystem {
 public:
  // Called about every kWaitStepMs while a flush runs.
  using Wait = std::function<void()>;
  static constexpr int kWaitStepMs = 100;

  explicit DeviceFlush(FileSystem& fs) : fs_(fs) {}
  ~DeviceFlush() override;
  DeviceFlush(const DeviceFlush&) = delete;
  DeviceFlush& operator=(const DeviceFlush&) = delete;

  // True when something was written since the last flush.
  bool Dirty() const { return noted_.load() != nullptr || unnoted_.load(); }
  // Flushes the file system of host directory `dir`, and every path noted since the last
  // flush where that is needed, and waits for it, calling `wait` meanwhile. Nothing is
  // done when nothing was written. Returns 0, or the errno value of the first write-out
  // the device refused (EIO, ENOSPC, EDQUOT from a SyncPath; anything from the
  // SyncFileSystem that is not "no such call"). While it runs the ending signals are held;
  // a second one ends the process at once.
  int Flush(const std::string& dir, const Wait& wait);
  // From now on an ending signal that ends the process flushes `dir` first, as Flush
  // does, unless it comes during a flush (a second signal). When the device refuses,
  // `faultLine` is written to standard error as one line.
  // `beforeEnd`, when given, runs instead in the program's own flow when a signal that
  // was held back (during a transfer) is about to end the process; it may Flush and show
  // the progress, and WriteFaultLine on a refusal.
  void SetEndTarget(const std::string& dir, const std::string& faultLine,
                    std::function<void()> beforeEnd = nullptr);
  // Forgets the `beforeEnd` of SetEndTarget (its owner goes); the rest stays armed.
  void ForgetBeforeEnd() { beforeEnd_ = nullptr; }
  // Writes the fault line of SetEndTarget to standard error; async-signal-safe.
  void WriteFaultLine() const;

  // The calls of the file system, passed on.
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

  // The flush an ending signal asks for; async-signal-safe. Public for the signal policy,
  // as is what a held one does first.
  void FlushOnSignal();
  void BeforeHeldSignalEnds();

 private:
  // The paths noted since the last flush, newest first. Nodes are only added at the head
  // (under the lock) and taken away whole by a flush, so a thread that reads the list
  // while the program stands in a signal handler sees whole nodes only.
  struct Node {
    std::string path;
    Node* next;
  };

  void Note(const std::string& path);
  void NoteWithDirectory(const std::string& path);
  // The new name, its directory and the directory the old name left.
  void NoteRenamed(const std::string& from, const std::string& to);
  // The host path of entry `name` of the directory open as `dirFd` (as it was opened here,
  // else where the kernel says the descriptor leads); "" when that cannot be told (noting
  // "" marks the flush as due all the same).
  std::string PathIn(int dirFd, const std::string& name);
  // The host path of the directory open as `dirFd`, found as PathIn finds it.
  std::string DirectoryPath(int dirFd);
  void NoteRenamedIn(int dirFd, const std::string& from, const std::string& to);
  // The directory open as `dirFd`, whose entries changed, found as DirectoryPath finds it
  // ("" where its path is not known).
  void NoteDirectory(int dirFd);
  void NoteDescriptor(int fd);
  void StartFlushThread();
  void Serve();
  int FlushNow(const std::string& dir, const Node* paths);
  static void Free(Node* list);

  FileSystem& fs_;
  std::mutex lock_;  // guards what the calls note: the set and the descriptors' paths
  std::unordered_set<std::string> notedSet_;
  std::unordered_map<int, std::string> descriptors_;
  std::atomic<Node*> noted_{nullptr};
  // Something was written in a directory opened elsewhere, whose path is not known here:
  // the file system's flush still takes it.
  std::atomic<bool> unnoted_{false};

  std::thread thread_;
  int requests_[2] = {-1, -1};  // pipe: one byte per flush asked for, 'q' to stop
  int results_[2] = {-1, -1};   // pipe: one byte per flush done
  std::atomic<bool> flushing_{false};
  std::atomic<bool> endArmed_{false};
  // What the thread works on: set before the byte that asks for it is written.
  std::string jobDir_;
  const Node* jobPaths_ = nullptr;
  int jobResult_ = 0;
  std::string endDir_;
  std::string faultLine_;
  std::function<void()> beforeEnd_;
};

// The bytes the kernel still holds to write to some device: the Dirty and Writeback
// figures of /proc/meminfo. False when they cannot be read.
bool CachedBytes(uint64_t* bytes);

// True for the errno values of a write-out the device refused.
bool IsWriteOutFailure(int err);

}  // namespace merlox::host

#endif  // MERLOX_HOST_DEVICE_FLUSH_H_
