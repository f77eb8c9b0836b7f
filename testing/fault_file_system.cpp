// The fault file system's own part: the faults set, the event log and what it reports
// instead of the host (devices, mounts); its calls are in fault_file_system_calls.cpp.
#include "testing/fault_file_system.h"

namespace merlox::testing {
namespace {

struct CallName {
  FsCall call;
  const char* name;
};
// A new FsCall value needs a row here, or it is logged as "?". Only() finds events by these names,
// so each must be unique and free of spaces.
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

// A second fault for the same call and path replaces the first. Lifting needs the same pair again:
// err 0 with an empty path leaves faults on single paths in place.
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
  // The target is an absolute call number: after 7 calls, n = 1 gives 8, which the next Enter
  // reaches. One target is held at a time, so a later FailCall replaces a pending one.
  failAt_ = calls_ + n;
  failAtError_ = err;
}

void FaultFileSystem::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.clear();
  // Enter compares after counting, so calls_ is at least 1 there and 0 means no call is due to
  // fail. The count itself runs on, as do the reported devices and mounts.
  failAt_ = 0;
  events.clear();
  injected_.clear();
}

std::vector<std::string> FaultFileSystem::Only(FsCall call) const {
  // Takes no lock itself, since the overload it calls locks mutex_.
  return Only(std::vector<FsCall>{call});
}

std::vector<std::string> FaultFileSystem::Only(const std::vector<FsCall>& calls) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> out;
  for (const std::string& e : events) {
    for (FsCall call : calls) {
      // The trailing space makes the whole name match: "sync " finds neither "syncdir /tmp" nor
      // "syncfs /tmp".
      const std::string name = std::string(FsCallName(call)) + " ";
      if (e.compare(0, name.size(), name) == 0) out.push_back(e);
    }
  }
  return out;
}

std::vector<size_t> FaultFileSystem::Sizes(FsCall call) const {
  std::vector<size_t> sizes;
  // The number is what follows the last space, so spaces in the path do no harm. It suits kinds
  // logged with a byte count; for others std::stoul would throw or read part of a path.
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
  // The one-time failure comes before the lasting faults, and is the only kind kept in injected_.
  // The event is already logged, so failed calls show in the log too.
  if (calls_ == failAt_) {
    injected_.push_back(event + " -> " + std::to_string(failAtError_));
    return failAtError_;
  }
  // The call's own path is tried first, then the empty key that stands for every path, so a fault
  // on one path wins over a general one.
  for (const std::string& key : {path, std::string()}) {
    const auto fault = faults_.find({call, key});
    if (fault != faults_.end()) return fault->second;
  }
  return 0;
}

std::string FaultFileSystem::PathOf(int fd) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto name = names_.find(fd);
  // A descriptor not noted here still gets a usable name: 7 becomes "fd7".
  return name != names_.end() ? name->second : "fd" + std::to_string(fd);
}

std::string FaultFileSystem::PathIn(int dirFd, const std::string& name) const {
  const std::string dir = PathOf(dirFd);
  // The root gets no second slash, so "/" and "tmp" give "/tmp", the same key a call by path would
  // use.
  return dir == "/" ? dir + name : dir + "/" + name;
}

void FaultFileSystem::NoteOpen(int fd, const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Noting an open descriptor again only changes its name, which LinkUnnamed relies on.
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
  // Paths are compared as text, and only the device number of the filled stat is replaced.
  if (const auto device = devices_.find(path); device != devices_.end()) {
    stat->device = device->second;
  }
}

}  // namespace merlox::testing
