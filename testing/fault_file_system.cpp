#include "testing/fault_file_system.h"

namespace merlox::testing {
namespace {

struct CallName {
  FsCall call;
  const char* name;
};
const CallName kCallNames[] = {
    {FsCall::kOpen, "open"},        {FsCall::kClose, "close"},
    {FsCall::kRead, "read"},        {FsCall::kWrite, "write"},
    {FsCall::kSeek, "seek"},        {FsCall::kStat, "stat"},
    {FsCall::kFileStatOf, "fstat"}, {FsCall::kReadDir, "readdir"},
    {FsCall::kRename, "rename"},    {FsCall::kRenameNoReplace, "rename-noreplace"},
    {FsCall::kUnlink, "unlink"},    {FsCall::kSetTimes, "settimes"},
    {FsCall::kSetMode, "setmode"},  {FsCall::kSpace, "space"},
    {FsCall::kSyncData, "sync"},    {FsCall::kSyncDirectory, "syncdir"},
    {FsCall::kDropCache, "drop"},   {FsCall::kCopyRange, "copyrange"},
    {FsCall::kOpenUnnamed, "unnamed"}, {FsCall::kLinkUnnamed, "link"},
    {FsCall::kWriteOut, "writeout"}, {FsCall::kMakeDirectory, "mkdir"},
    {FsCall::kSyncFileSystem, "syncfs"}, {FsCall::kSyncPath, "fsync"},
    {FsCall::kPrefetch, "prefetch"}, {FsCall::kStartWriteOut, "startwriteout"},
    {FsCall::kStatNoFollow, "lstat"}, {FsCall::kMountOf, "mount"},
    {FsCall::kRemoveDirectory, "rmdir"}, {FsCall::kRenameInto, "rename-into"},
};

}  // namespace

const char* FsCallName(FsCall call) {
  for (const CallName& c : kCallNames) {
    if (c.call == call) return c.name;
  }
  return "?";
}

void FaultFileSystem::Fail(FsCall call, int err, const std::string& hostPath) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (err == 0) {
    faults_.erase({call, hostPath});
  } else {
    faults_[{call, hostPath}] = err;
  }
}

void FaultFileSystem::FailCall(long n, int err) {
  std::lock_guard<std::mutex> lock(mutex_);
  failAt_ = calls_ + n;
  failAtError_ = err;
}

void FaultFileSystem::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.clear();
  failAt_ = 0;
  events.clear();
  injected_.clear();
}

std::vector<std::string> FaultFileSystem::Only(FsCall call) const {
  return Only(std::vector<FsCall>{call});
}

std::vector<std::string> FaultFileSystem::Only(const std::vector<FsCall>& calls) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> out;
  for (const std::string& e : events) {
    for (FsCall call : calls) {
      const std::string name = std::string(FsCallName(call)) + " ";
      if (e.compare(0, name.size(), name) == 0) out.push_back(e);
    }
  }
  return out;
}

std::vector<size_t> FaultFileSystem::Sizes(FsCall call) const {
  std::vector<size_t> sizes;
  for (const std::string& e : Only(call)) sizes.push_back(std::stoul(e.substr(e.rfind(' ') + 1)));
  return sizes;
}

void FaultFileSystem::ReportDevice(const std::string& hostPath, uint64_t device) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (device == 0) {
    devices_.erase(hostPath);
  } else {
    devices_[hostPath] = device;
  }
}

void FaultFileSystem::ReportMount(const std::string& hostPath, uint64_t mount) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (mount == 0) {
    mounts_.erase(hostPath);
  } else {
    mounts_[hostPath] = mount;
  }
}

int FaultFileSystem::Enter(FsCall call, const std::string& path, const std::string& detail) {
  {
    // The hooks run one at a time, so that a change of the world a hook makes is whole
    // before any other call goes on; from a copy of itself, so that it may clear or
    // replace itself, and outside the records' lock, so that it may report a device or
    // add a fault.
    std::lock_guard<std::mutex> hookLock(hookMutex_);
    const std::function<void(FsCall, const std::string&)> hook = beforeCall;
    if (hook) hook(call, path);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  ++calls_;
  const std::string event = std::string(FsCallName(call)) + " " + path + detail;
  events.push_back(event);
  if (calls_ == failAt_) {
    injected_.push_back(event + " -> " + std::to_string(failAtError_));
    return failAtError_;
  }
  for (const std::string& key : {path, std::string()}) {
    const auto fault = faults_.find({call, key});
    if (fault != faults_.end()) return fault->second;
  }
  return 0;
}

std::string FaultFileSystem::PathOf(int fd) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto name = names_.find(fd);
  return name != names_.end() ? name->second : "fd" + std::to_string(fd);
}

std::string FaultFileSystem::PathIn(int dirFd, const std::string& name) const {
  const std::string dir = PathOf(dirFd);
  return dir == "/" ? dir + name : dir + "/" + name;
}

void FaultFileSystem::NoteOpen(int fd, const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  names_[fd] = name;
  open.insert(fd);
}

void FaultFileSystem::NoteClosed(int fd) {
  std::lock_guard<std::mutex> lock(mutex_);
  open.erase(fd);
  names_.erase(fd);
}

void FaultFileSystem::ApplyDevice(const std::string& path, host::FileStat* stat) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (const auto device = devices_.find(path); device != devices_.end()) {
    stat->device = device->second;
  }
}

int FaultFileSystem::Open(const std::string& path, int flags, unsigned mode, int* fd) {
  if (const int err = Enter(FsCall::kOpen, path)) return err;
  const int err = PosixFileSystem::Open(path, flags, mode, fd);
  if (err == 0) NoteOpen(*fd, path);
  return err;
}

int FaultFileSystem::Close(int fd) {
  // A close that fails still releases the descriptor, as close(2) does.
  const int err = Enter(FsCall::kClose, PathOf(fd));
  NoteClosed(fd);
  const int closed = PosixFileSystem::Close(fd);
  return err != 0 ? err : closed;
}

int FaultFileSystem::Read(int fd, void* buffer, size_t count, size_t* done) {
  const std::string path = PathOf(fd);
  if (beforeRead) beforeRead(path);
  if (const int err = Enter(FsCall::kRead, path, " " + std::to_string(count))) {
    *done = 0;
    return err;
  }
  return PosixFileSystem::Read(fd, buffer, count, done);
}

int FaultFileSystem::Write(int fd, const void* buffer, size_t count, size_t* done) {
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
  if (err == 0) ApplyDevice(path, stat);
  return err;
}

int FaultFileSystem::FileStatOf(int fd, host::FileStat* stat) {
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
  if (const int err = Enter(FsCall::kRename, from, " " + to)) return err;
  return PosixFileSystem::Rename(from, to);
}

int FaultFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  if (const int err = Enter(FsCall::kRenameNoReplace, from, " " + to)) return err;
  return PosixFileSystem::RenameNoReplace(from, to);
}

int FaultFileSystem::Unlink(const std::string& path) {
  if (const int err = Enter(FsCall::kUnlink, path)) return err;
  return PosixFileSystem::Unlink(path);
}

int FaultFileSystem::SetTimes(int fd, int64_t mtimeSec, int64_t mtimeNsec) {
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
  if (beforeRead) beforeRead(path);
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
  if (err == 0) NoteOpen(*fd, path);
  return err;
}

int FaultFileSystem::OpenUnnamed(int dirFd, unsigned mode, int* fd) {
  const std::string dir = PathOf(dirFd);
  if (const int err = Enter(FsCall::kOpenUnnamed, dir)) return err;
  const int err = PosixFileSystem::OpenUnnamed(dirFd, mode, fd);
  if (err == 0) NoteOpen(*fd, dir + "/(unnamed)");
  return err;
}

int FaultFileSystem::LinkUnnamed(int fd, int dirFd, const std::string& name) {
  const std::string path = PathIn(dirFd, name);
  if (const int err = Enter(FsCall::kLinkUnnamed, path)) return err;
  const int err = PosixFileSystem::LinkUnnamed(fd, dirFd, name);
  if (err == 0) NoteOpen(fd, path);
  return err;
}

int FaultFileSystem::StatAt(int dirFd, const std::string& name, host::FileStat* stat) {
  const std::string path = PathIn(dirFd, name);
  if (const int err = Enter(FsCall::kStat, path)) return err;
  const int err = PosixFileSystem::StatAt(dirFd, name, stat);
  if (err == 0) ApplyDevice(path, stat);
  return err;
}

int FaultFileSystem::RenameAt(int dirFd, const std::string& from, const std::string& to) {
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
  if (const int err = Enter(FsCall::kRenameInto, from, " " + PathIn(toDirFd, to))) {
    return err;
  }
  return PosixFileSystem::RenameInto(from, toDirFd, to, replace);
}

int FaultFileSystem::RemoveDirectoryAt(int dirFd, const std::string& name) {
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
  if (const int err = Enter(FsCall::kStartWriteOut, PathOf(fd))) return err;
  return PosixFileSystem::StartWriteOut(fd);
}

int FaultFileSystem::SyncFileSystem(const std::string& path) {
  if (const int err = Enter(FsCall::kSyncFileSystem, path)) return err;
  return PosixFileSystem::SyncFileSystem(path);
}

int FaultFileSystem::SyncPath(const std::string& path) {
  if (const int err = Enter(FsCall::kSyncPath, path)) return err;
  return PosixFileSystem::SyncPath(path);
}

}  // namespace merlox::testing
