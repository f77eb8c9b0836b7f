#ifndef MERLOX_TESTING_FAULT_FILE_SYSTEM_H_
#define MERLOX_TESTING_FAULT_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/file_system.h"

namespace merlox::testing {

// The calls of the file-system seam, as the fault file system tells them apart.
enum class FsCall {
  kOpen, kClose, kRead, kWrite, kSeek, kStat, kFileStatOf, kReadDir, kRename,
  kRenameNoReplace, kUnlink, kSetTimes, kSetMode, kSpace, kSyncData, kSyncDirectory,
  kDropCache, kCopyRange, kOpenUnnamed, kLinkUnnamed, kWriteOut, kMakeDirectory,
  kSyncFileSystem, kSyncPath, kPrefetch, kStartWriteOut, kStatNoFollow, kMountOf,
  kRemoveDirectory, kRenameInto,
};
// A mount id that no host gives out: ReportMount(dir, kAnotherMount) puts a directory on
// a mount of its own, as another file system (or a bind mount) would be.
constexpr uint64_t kAnotherMount = ~uint64_t{0};

// The name of a call in the event log: "open", "read", "sync", ...
const char* FsCallName(FsCall call);

// The real file system with an event log and injected faults, for what cannot be produced
// for real (an I/O error on a read, a flush that fails, a rename refused).
// - Every call is logged as "<name> <host path>", reads and writes with their byte count
//   ("read /tmp/x/a 4096"); calls on a descriptor name the path it was opened with.
// - Fail() makes every call of a kind fail, on one host path or on all of them; FailCall()
//   makes the n-th call of the run fail once, whatever it is.
// - A failing call does nothing and returns its errno value; a read or write stores none.
// - Its calls may come from several threads at once (the copy run's workers): what it
//   records is kept under a lock, and the calls themselves run side by side. The members
//   a test reads (events, open) are read once the run is over.
class FaultFileSystem : public host::PosixFileSystem {
 public:
  std::vector<std::string> events;
  std::set<int> open;  // descriptors open now
  // Runs before each read, the kernel's copies included, with the host path of the file
  // read; it may add faults.
  std::function<void(const std::string& path)> beforeRead;
  // What SyncSkipsFiles answers for every path: true stands for a FUSE medium.
  bool syncSkipsFiles = false;
  // Runs before every call, with the call and its host path, before any fault is looked
  // at: a test changes the world there at an exact moment of the run (a source renamed
  // over before its deletion, a file swapped for a FIFO before its open). It must change
  // it by other means than this object's calls; it may clear or replace itself. Hooks run
  // one at a time: a call from another thread waits until the hook at hand is done.
  std::function<void(FsCall call, const std::string& path)> beforeCall;

  // From now on Stat of `hostPath`, and FileStatOf of a descriptor opened on it, report
  // `device` as its device number (0 lifts it): a medium changed under a directory.
  void ReportDevice(const std::string& hostPath, uint64_t device);
  // From now on MountOf of `hostPath` reports `mount` (0 lifts it): a directory reached
  // through a mount of its own (a bind mount) of the same file system.
  void ReportMount(const std::string& hostPath, uint64_t mount);

  // Every `call` on `hostPath` (every path when it is empty) fails with `err`; 0 lifts it.
  void Fail(FsCall call, int err, const std::string& hostPath = "");
  // The `n`-th call from now (1 = the next one) fails once with `err`.
  void FailCall(long n, int err);
  // Lifts every fault and clears the event log.
  void Reset();

  // The events of one kind, in order.
  std::vector<std::string> Only(FsCall call) const;
  std::vector<std::string> Only(const std::vector<FsCall>& calls) const;
  // How many calls of a kind were made.
  int Count(FsCall call) const { return static_cast<int>(Only(call).size()); }
  // The byte counts handed to every read or write, in order.
  std::vector<size_t> Sizes(FsCall call) const;
  // Every call made so far.
  long calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  // The calls that failed by FailCall(), as "<event> -> <errno>".
  const std::vector<std::string>& injected() const { return injected_; }

  int Open(const std::string& path, int flags, unsigned mode, int* fd) override;
  int Close(int fd) override;
  int Read(int fd, void* buffer, size_t count, size_t* done) override;
  int Write(int fd, const void* buffer, size_t count, size_t* done) override;
  int Seek(int fd, int64_t offset, int whence, int64_t* position) override;
  int Stat(const std::string& path, host::FileStat* stat) override;
  int FileStatOf(int fd, host::FileStat* stat) override;
  // Logged as "lstat <path>"; a device reported for the path applies.
  int StatNoFollow(const std::string& path, host::FileStat* stat) override;
  // Logged as "mount <path>". A mount reported for the path (ReportMount) is given
  // instead of the host's.
  int MountOf(const std::string& path, uint64_t* mount) override;
  int ReadDir(const std::string& path, std::vector<host::DirEntry>* entries) override;
  int Rename(const std::string& from, const std::string& to) override;
  int RenameNoReplace(const std::string& from, const std::string& to) override;
  int Unlink(const std::string& path) override;
  // The calls in a directory held by a descriptor are logged and fail as those by path,
  // with the path the directory was opened with followed by the entry's name.
  int OpenAt(int dirFd, const std::string& name, int flags, unsigned mode, int* fd) override;
  int StatAt(int dirFd, const std::string& name, host::FileStat* stat) override;
  int RenameAt(int dirFd, const std::string& from, const std::string& to) override;
  int RenameNoReplaceAt(int dirFd, const std::string& from, const std::string& to) override;
  int UnlinkAt(int dirFd, const std::string& name) override;
  // Logged as "rename-into <from> <directory>/<to>", whether it may replace or not.
  int RenameInto(const std::string& from, int toDirFd, const std::string& to,
                 bool replace) override;
  // Logged as "rmdir <directory>/<name>".
  int RemoveDirectoryAt(int dirFd, const std::string& name) override;
  int SetTimes(int fd, int64_t mtimeSec, int64_t mtimeNsec) override;
  int SetMode(int fd, unsigned mode) override;
  int Space(const std::string& path, uint64_t* total, uint64_t* available) override;
  int SyncData(int fd) override;
  int SyncDirectory(const std::string& path) override;
  int DropCache(int fd) override;
  int Prefetch(int fd) override;
  // Logged as "copyrange <path of in> <count>"; an unnamed file is named by its directory
  // followed by "/(unnamed)", and "link" names the path it gets.
  int CopyRange(int in, int out, size_t count, size_t* done) override;
  int OpenUnnamed(int dirFd, unsigned mode, int* fd) override;
  int LinkUnnamed(int fd, int dirFd, const std::string& name) override;
  int WriteOut(int fd) override;
  int StartWriteOut(int fd) override;
  int MakeDirectory(const std::string& path, unsigned mode) override;
  // Logged as "syncfs <path>" and "fsync <path>".
  int SyncFileSystem(const std::string& path) override;
  bool SyncSkipsFiles(const std::string&) override { return syncSkipsFiles; }
  int SyncPath(const std::string& path) override;

 private:
  // Logs the call and returns the errno value it must fail with, 0 when it goes ahead.
  int Enter(FsCall call, const std::string& path, const std::string& detail = "");
  std::string PathOf(int fd) const;
  std::string PathIn(int dirFd, const std::string& name) const;
  void NoteOpen(int fd, const std::string& name);
  void NoteClosed(int fd);
  void ApplyDevice(const std::string& path, host::FileStat* stat);

  std::mutex hookMutex_;      // held while beforeCall runs (and is read)
  mutable std::mutex mutex_;  // guards everything below and the public records

  std::map<std::pair<FsCall, std::string>, int> faults_;
  long calls_ = 0;
  long failAt_ = 0;
  int failAtError_ = 0;
  std::vector<std::string> injected_;
  std::map<int, std::string> names_;
  std::map<std::string, uint64_t> devices_;
  std::map<std::string, uint64_t> mounts_;
};

}  // namespace merlox::testing

#endif  // MERLOX_TESTING_FAULT_FILE_SYSTEM_H_
