/*
 * Runs the gated program as a child whose input and progress the test controls through FIFOs. Hold
 * opens a gate's writing end, which Step then writes to and Release closes. GatedRun makes the
 * FIFOs before it starts the shell, since the command line and environment name them. The child is
 * reaped once, by EndingSignal or else by the destructor.
 */
#include "testing/gated_run.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>

#include "testing/tmux_session.h"

namespace merlox::testing {

Gate::Gate(std::string path) : path_(std::move(path)) { ::mkfifo(path_.c_str(), 0600); }

bool Gate::Hold() {
  return WaitUntil([&] {
    // A nonblocking open for writing fails while nobody has the FIFO open for reading, so success
    // shows that the program has reached the gate.
    writer_ = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
    return writer_ >= 0;
  }, 60);
}

void Gate::Step() {
  const char byte = 's';
  while (::write(writer_, &byte, 1) < 0 && errno == EINTR) {
  }
}

bool Gate::Waiting(int steps) const {
  return WaitUntil([&] {
    struct stat st;
    return ::stat((path_ + ".waits").c_str(), &st) == 0 && st.st_size >= steps;
  }, 60);
}

void Gate::Release() {
  if (writer_ >= 0) ::close(writer_);
  writer_ = -1;
}

GatedRun::GatedRun(MerloxStart start, bool gateSync)
    : syncGate_(files_.Path("sync-gate")), copyGate_(files_.Path("copy-gate")) {
  Shell("mkfifo " + ShellQuote(files_.Path("keys")));
  // Opening a FIFO for both directions does not wait for a reader on Linux, and the program meets
  // no end of input while this descriptor stays open.
  keys_ = ::open(files_.Path("keys").c_str(), O_RDWR);
  start.binary = MerloxBinary("gated_merlox");
  if (gateSync) start.env["MERLOX_TEST_SYNC_GATE"] = syncGate_.path();
  start.env["MERLOX_TEST_GATE"] = copyGate_.path();
  const std::string command = "cd " + ShellQuote(start.workingDir) + " && exec " +
                              MerloxCommand(start) + " <" + ShellQuote(files_.Path("keys")) +
                              " >/dev/null 2>" + ShellQuote(files_.Path("err"));
  pid_ = StartShell(command);
}

GatedRun::~GatedRun() {
  if (pid_ > 0 && !ended_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (keys_ >= 0) ::close(keys_);
}

void GatedRun::Press(const std::string& keys) {
  for (size_t done = 0; done < keys.size();) {
    const ssize_t n = ::write(keys_, keys.data() + done, keys.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

void GatedRun::Signal(int sig) { ::kill(pid_, sig); }

int GatedRun::EndingSignal() {
  if (!ended_) {
    // WNOHANG lets the wait time out, and ended_ keeps later calls from waiting again for a pid
    // already reaped.
    ended_ = WaitUntil([&] { return ::waitpid(pid_, &status_, WNOHANG) == pid_; }, 60);
  }
  if (!ended_) return -1;
  return WIFSIGNALED(status_) ? WTERMSIG(status_) : 0;
}

int GatedRun::ExitStatus() {
  if (EndingSignal() != 0) return -1;
  return WEXITSTATUS(status_);
}

}  // namespace merlox::testing
