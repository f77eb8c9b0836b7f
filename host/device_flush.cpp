#include "host/device_flush.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/dos_path.h"
#include "host/held_signals.h"
#include "host/signal_policy.h"
#include "host/thread_start.h"

namespace merlox::host {
namespace {

// The request bytes tell Serve which inputs to use: the job fields set by Flush, or the end
// directory with the live list.
constexpr char kMainFlush = 'm';
constexpr char kSignalFlush = 's';
constexpr char kStop = 'q';

// The flush that an ending signal makes: the one armed by SetEndTarget.
std::atomic<DeviceFlush*> endFlush{nullptr};

void FlushOnEndingSignal() {
  if (DeviceFlush* flush = endFlush.load()) flush->FlushOnSignal();
}

void ActBeforeHeldSignalEnds() {
  if (DeviceFlush* flush = endFlush.load()) flush->BeforeHeldSignalEnds();
}

// EINVAL counts too, so a file system that rejects the call is flushed path by path and the error
// is not reported as a failed write.
bool NoSuchCall(int err) { return err == ENOSYS || err == EOPNOTSUPP || err == EINVAL; }

void WriteByte(int fd, char byte) {
  while (::write(fd, &byte, 1) < 0 && errno == EINTR) {
  }
}

// Continues after a partial write and gives up on an error. It uses only write, so a signal
// handler may call it.
void WriteAll(int fd, const char* text, size_t left) {
  while (left > 0) {
    const ssize_t n = ::write(fd, text, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    left -= static_cast<size_t>(n);
  }
}

// Waits for one byte, or `timeoutMs` (-1: for ever); false on the timeout.
bool ReadByte(int fd, int timeoutMs, char* byte) {
  struct pollfd p = {fd, POLLIN, 0};
  for (;;) {
    const int ready = ::poll(&p, 1, timeoutMs);
    // An interrupted wait starts again with the full timeout, so the total may exceed timeoutMs.
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t n = ::read(fd, byte, 1);
    if (n < 0 && errno == EINTR) continue;
    return n == 1;
  }
}

// A figure of /proc/meminfo in bytes ("Dirty:   1234 kB"), parsed by hand so that
// nothing is allocated.
bool MeminfoFigure(const char* text, const char* label, uint64_t* bytes) {
  // The callers begin the label with a newline, which ties the match to the start of a line. A
  // figure of 1234 kB gives 1234 * 1024 = 1263616 bytes.
  const char* at = std::strstr(text, label);
  if (at == nullptr) return false;
  at += std::strlen(label);
  while (*at == ' ') ++at;
  uint64_t kib = 0;
  bool digits = false;
  for (; *at >= '0' && *at <= '9'; ++at) {
    kib = kib * 10 + static_cast<uint64_t>(*at - '0');
    digits = true;
  }
  *bytes = kib * 1024;
  return digits;
}

}  // namespace

bool IsWriteOutFailure(int err) { return err == EIO || err == ENOSPC || err == EDQUOT; }

bool CachedBytes(uint64_t* bytes) {
  const int fd = ::open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[8192];
  size_t length = 0;
  for (;;) {
    // One byte is kept back for the closing NUL. Once the buffer is full the requested count is 0,
    // read returns 0 and the loop ends.
    const ssize_t n = ::read(fd, text + length, sizeof text - 1 - length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    length += static_cast<size_t>(n);
  }
  ::close(fd);
  text[length] = '\0';
  uint64_t dirty = 0, writeback = 0;
  if (!MeminfoFigure(text, "\nDirty:", &dirty) ||
      !MeminfoFigure(text, "\nWriteback:", &writeback)) {
    return false;
  }
  *bytes = dirty + writeback;
  return true;
}

DeviceFlush::~DeviceFlush() {
  DeviceFlush* self = this;
  // Clears the pointer only if it still names this object, as another one may have been armed
  // since. A failed exchange overwrites its first argument, hence the local copy.
  endFlush.compare_exchange_strong(self, nullptr);
  if (thread_.joinable()) {
    // The worker finishes a flush in progress before it reads the stop byte. Pipes and list are
    // released only after the join, since it uses both.
    WriteByte(requests_[1], kStop);
    thread_.join();
  }
  for (int fd : {requests_[0], requests_[1], results_[0], results_[1]}) {
    if (fd >= 0) ::close(fd);
  }
  Free(noted_.exchange(nullptr));
}

void DeviceFlush::StartFlushThread() {
  if (thread_.joinable()) return;
  if (::pipe2(requests_, O_CLOEXEC) < 0 || ::pipe2(results_, O_CLOEXEC) < 0) std::abort();
  thread_ = StartThread([this] { Serve(); });
}

void DeviceFlush::Serve() {
  char request;
  while (ReadByte(requests_[0], -1, &request) && request != kStop) {
    if (request == kMainFlush) {
      jobResult_ = FlushNow(jobDir_, jobPaths_);
    } else {
      // The list is read in place and not detached: the signal handler is waiting, and the process
      // ends afterwards.
      jobResult_ = FlushNow(endDir_, noted_.load());
    }
    // Sent last, because the waiting side reads jobResult_ as soon as this byte arrives.
    WriteByte(results_[1], request);
  }
}

// The flush's thread runs this while the run's thread may wait in a signal handler
// (FlushOnSignal), stopped wherever the signal found it: holding a lock, or inside the
// allocator. So this path, the file system calls it makes included, takes no lock and
// allocates nothing: it reads the list of noted paths as it stands (whole nodes only).
int DeviceFlush::FlushNow(const std::string& dir, const Node* paths) {
  int first = 0;
  const auto flushPaths = [&] {
    for (const Node* n = paths; n != nullptr; n = n->next) {
      // A name that is gone (a temporary name renamed) or a directory that cannot be
      // flushed by itself on this file system costs nothing.
      const int err = fs_.SyncPath(n->path);
      if (first == 0 && IsWriteOutFailure(err)) first = err;
    }
  };
  const bool filesToo = fs_.SyncSkipsFiles(dir);
  // The files first: the file system's server writes them out, then the device's cache
  // is written.
  if (filesToo) flushPaths();
  const int err = fs_.SyncFileSystem(dir);
  if (NoSuchCall(err)) {
    // With filesToo set the paths were flushed above and are not repeated.
    if (!filesToo) flushPaths();
  } else if (first == 0) {
    first = err;
  }
  return first;
}

int DeviceFlush::Flush(const std::string& dir, const Wait& wait) {
  if (!Dirty()) return 0;
  StartFlushThread();
  HeldSignals held(HeldSignals::kSecondEndsAtOnce);
  flushing_ = true;
  Node* paths;
  {
    std::lock_guard<std::mutex> guard(lock_);
    paths = noted_.exchange(nullptr);
    notedSet_.clear();
    unnoted_ = false;
  }
  jobDir_ = dir;
  jobPaths_ = paths;
  WriteByte(requests_[1], kMainFlush);
  char done;
  while (!ReadByte(results_[0], kWaitStepMs, &done)) {
    if (wait) wait();
  }
  const int result = jobResult_;
  jobPaths_ = nullptr;
  Free(paths);
  flushing_ = false;
  return result;
}

void DeviceFlush::SetEndTarget(const std::string& dir, const std::string& faultLine,
                               std::function<void()> beforeEnd) {
  StartFlushThread();
  endArmed_ = false;
  endDir_ = dir;
  faultLine_ = faultLine;
  beforeEnd_ = std::move(beforeEnd);
  endArmed_ = true;
  endFlush = this;
  SetFlushOnEnd(FlushOnEndingSignal);
  SetBeforeHeldSignalEnds(ActBeforeHeldSignalEnds);
}

void DeviceFlush::BeforeHeldSignalEnds() {
  if (endArmed_ && beforeEnd_) beforeEnd_();
}

void DeviceFlush::FlushOnSignal() {
  // A second ending signal during a flush finds it running and ends the process at once.
  if (!endArmed_ || flushing_.exchange(true)) return;
  if (!Dirty()) return;
  WriteByte(requests_[1], kSignalFlush);
  char done;
  // Blocks without a timeout, so the process does not end before the worker is done.
  ReadByte(results_[0], -1, &done);
  if (jobResult_ != 0) WriteFaultLine();
}

void DeviceFlush::WriteFaultLine() const {
  // The terminal is still in the program's mode here: a line ends with CR LF on it.
  WriteAll(STDERR_FILENO, faultLine_.data(), faultLine_.size());
  if (::isatty(STDERR_FILENO)) {
    WriteAll(STDERR_FILENO, "\r\n", 2);
  } else {
    WriteAll(STDERR_FILENO, "\n", 1);
  }
}

}  // namespace merlox::host
