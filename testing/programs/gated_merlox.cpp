// The merlox program over two test doubles, for the end-to-end test of the progress line
// in a real terminal:
// - a file system whose kernel copies move at most 1 MiB per call and, before each call,
//   wait for one byte from the FIFO named by MERLOX_TEST_GATE, so that the test releases
//   a transfer step by step while it reads the screen (once the FIFO has no writer left,
//   nothing waits any more); each wait first appends one byte to that name + ".waits",
//   so that the test knows how many steps have come;
// - a file system whose first syncfs waits until the FIFO named by MERLOX_TEST_SYNC_GATE
//   has been opened and closed by a writer, and then leaves a file of that name followed
//   by ".done", so that the test holds a flush to the device as long as it likes and sees
//   whether it was finished;
// - a file system whose first flush of any kind (an fsync of a path written, or a syncfs)
//   waits in the same way at the FIFO named by MERLOX_TEST_FLUSH_GATE, so that the test
//   acts while a group of copies stands named and not yet flushed, as another program
//   writing the same names would;
// - a file system that, once MERLOX_TEST_STOP_AT_DELETION names a file, stops for good
//   right before it removes a source set aside for its deletion (a hidden name of the
//   program's own): it makes that file first, so that the test knows the program stands
//   there and kills it;
// - a file system whose reads of a file with "GATED" in its path wait until the FIFO named
//   by MERLOX_TEST_READ_GATE has a writer, and then until that writer closes it, so that
//   the test holds a check run in the middle of a file while it reads the terminal;
// - a clock on which every reading of the time is 600 ms after the one before, so that the
//   line shows from the first step with figures that do not depend on the machine; or,
//   with MERLOX_TEST_CLOCK=steps, one that stands still but for 600 ms at each step let
//   through the gate, so that what a run shows while it is held depends only on the steps
//   the test has let go, however often the run looks at the time;
// - with MERLOX_TEST_GATE_ONLY_GATED set, only the copies of a file with "GATED" in its
//   path wait at MERLOX_TEST_GATE: the other files of the run go through.
// Everything else is the program's own (RunOnHost).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "control/host_run.h"
#include "control/internal_error.h"
#include "host/file_system.h"
#include "host/own_names.h"
#include "host/real_clock.h"

namespace {

// Opens the FIFO `gate`, which waits for its writer, and reads until the writer closes it.
void PassGate(const char* gate) {
  int fd;
  do {
    fd = ::open(gate, O_RDONLY);
  } while (fd < 0 && errno == EINTR);
  for (char byte; fd >= 0;) {
    const ssize_t n = ::read(fd, &byte, 1);
    if (n == 0 || (n < 0 && errno != EINTR)) break;
  }
  if (fd >= 0) ::close(fd);
}

class GatedFileSystem : public merlox::host::PosixFileSystem {
 public:
  int Open(const std::string& path, int flags, unsigned mode, int* fd) override {
    const int err = PosixFileSystem::Open(path, flags, mode, fd);
    if (err == 0 && path.find("GATED") != std::string::npos) {
      std::lock_guard<std::mutex> lock(readGateLock_);
      gatedFds_.insert(*fd);
    }
    return err;
  }
  int Close(int fd) override {
    {
      std::lock_guard<std::mutex> lock(readGateLock_);
      gatedFds_.erase(fd);
    }
    return PosixFileSystem::Close(fd);
  }
  // Runs on the check run's workers.
  int Read(int fd, void* buffer, size_t count, size_t* done) override {
    if (IsGated(fd)) WaitForReadGate();
    return PosixFileSystem::Read(fd, buffer, count, done);
  }
  int CopyRange(int in, int out, size_t count, size_t* done) override {
    if (!gateOnlyGated_ || IsGated(in)) WaitForGate();
    return PosixFileSystem::CopyRange(in, out, std::min<size_t>(count, 1 << 20), done);
  }
  // The steps let through the gate so far.
  int64_t StepsPassed() const { return steps_.load(); }
  int Unlink(const std::string& path) override {
    const std::optional<merlox::host::OwnName> own =
        merlox::host::ParseOwnName(path.substr(path.rfind('/') + 1));
    if (!stopAtDeletion_.empty() && own && own->kind == merlox::host::OwnName::Kind::kSetAside) {
      ::close(::open(stopAtDeletion_.c_str(), O_WRONLY | O_CREAT, 0644));
      while (true) ::pause();
    }
    return PosixFileSystem::Unlink(path);
  }
  // Runs on the flush's own thread, also while the run's thread waits in a signal
  // handler: it allocates nothing.
  int SyncFileSystem(const std::string& path) override {
    WaitForFlushGate();
    if (!syncGate_.empty() && !syncGatePassed_.exchange(true)) {
      PassGate(syncGate_.c_str());
      const int err = PosixFileSystem::SyncFileSystem(path);
      ::close(::open(syncDone_.c_str(), O_WRONLY | O_CREAT, 0644));
      return err;
    }
    return PosixFileSystem::SyncFileSystem(path);
  }
  // Runs on the flush's own thread, as SyncFileSystem.
  int SyncPath(const std::string& path) override {
    WaitForFlushGate();
    return PosixFileSystem::SyncPath(path);
  }

 private:
  static std::string Setting(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
  }

  bool IsGated(int fd) {
    std::lock_guard<std::mutex> lock(readGateLock_);
    return gatedFds_.count(fd) > 0;
  }

  void WaitForFlushGate() {
    if (!flushGate_.empty() && !flushGatePassed_.exchange(true)) PassGate(flushGate_.c_str());
  }

  void WaitForReadGate() {
    if (!readGate_.empty() && !readGatePassed_.exchange(true)) PassGate(readGate_.c_str());
  }

  // The gate's reading end, opened once, by the first step of any worker: that open waits
  // for the test's writer, and the steps of the other workers wait for it. A second open
  // after the writer let go would wait for good.
  int Gate() {
    std::call_once(gateOpened_, [this] {
      const char* path = std::getenv("MERLOX_TEST_GATE");
      if (path == nullptr) return;
      do {
        gate_ = ::open(path, O_RDONLY);
      } while (gate_ < 0 && errno == EINTR);
    });
    return gate_;
  }

  // Runs on the copy run's workers, several at once.
  void WaitForGate() {
    if (closed_) return;
    const int gate = Gate();
    if (gate < 0) {
      closed_ = true;
      return;
    }
    const int waits = ::open((std::string(std::getenv("MERLOX_TEST_GATE")) + ".waits").c_str(),
                             O_WRONLY | O_CREAT | O_APPEND, 0644);
    char byte = 'w';
    if (waits >= 0) {
      while (::write(waits, &byte, 1) < 0 && errno == EINTR) {
      }
      ::close(waits);
    }
    ssize_t n;
    do {
      n = ::read(gate, &byte, 1);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
      closed_ = true;
    } else {
      ++steps_;
    }
  }

  std::once_flag gateOpened_;
  int gate_ = -1;  // set once, under gateOpened_
  std::atomic<bool> closed_{false};
  const bool gateOnlyGated_ = !Setting("MERLOX_TEST_GATE_ONLY_GATED").empty();
  std::atomic<int64_t> steps_{0};
  const std::string syncGate_ = Setting("MERLOX_TEST_SYNC_GATE");
  const std::string stopAtDeletion_ = Setting("MERLOX_TEST_STOP_AT_DELETION");
  const std::string syncDone_ = syncGate_ + ".done";
  std::atomic<bool> syncGatePassed_{false};
  const std::string flushGate_ = Setting("MERLOX_TEST_FLUSH_GATE");
  std::atomic<bool> flushGatePassed_{false};
  std::mutex readGateLock_;
  std::set<int> gatedFds_;
  const std::string readGate_ = Setting("MERLOX_TEST_READ_GATE");
  std::atomic<bool> readGatePassed_{false};
};

class SteppingClock : public merlox::host::Clock {
 public:
  void Sleep(double milliseconds) override { real_.Sleep(milliseconds); }
  double Now() const override { return now_ += 600; }

 private:
  merlox::host::RealClock real_;
  mutable double now_ = 0;
};

class GateClock : public merlox::host::Clock {
 public:
  explicit GateClock(const GatedFileSystem& fs) : fs_(fs) {}
  void Sleep(double milliseconds) override { real_.Sleep(milliseconds); }
  double Now() const override { return 600.0 * static_cast<double>(fs_.StepsPassed()); }

 private:
  const GatedFileSystem& fs_;
  merlox::host::RealClock real_;
};

int RunProgram(int argc, char** argv, std::unique_ptr<merlox::host::Terminal>& terminal) {
  merlox::RunInput input;
  input.arguments.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
  input.standardOutput = &std::cout;
  GatedFileSystem fs;
  SteppingClock stepping;
  GateClock byGate(fs);
  const char* clock = std::getenv("MERLOX_TEST_CLOCK");
  const bool steps = clock != nullptr && std::string(clock) == "steps";
  return merlox::RunOnHost(input, fs, steps ? static_cast<merlox::host::Clock&>(byGate) : stepping,
                           terminal);
}

}  // namespace

int main(int argc, char** argv) {
  std::unique_ptr<merlox::host::Terminal> terminal;
  return merlox::RunGuarded([&] { return RunProgram(argc, argv, terminal); }, terminal,
                            STDERR_FILENO);
}
