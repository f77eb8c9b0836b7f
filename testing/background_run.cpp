/*
 * Starts the program through a shell and follows it with signals and waitpid. Whichever of Stop,
 * Ended and Wait reaps the child first records its status and sets ended_; after that no method
 * signals or waits for the pid, which the system may have given to another process.
 */
#include "testing/background_run.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace merlox::testing {
namespace {

int StatusOf(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw); }

}  // namespace

BackgroundRun::BackgroundRun(const MerloxStart& start) {
  const std::string command = "cd " + ShellQuote(start.workingDir) + " && exec " +
                              MerloxCommand(start) + " </dev/null >" +
                              ShellQuote(files_.Path("out")) + " 2>" +
                              ShellQuote(files_.Path("err"));
  pid_ = StartShell(command);
}

BackgroundRun::~BackgroundRun() {
  if (pid_ > 0 && !ended_) {
    ::kill(pid_, SIGKILL);
    // SIGKILL ends even a child left standing by Stop, so this wait does not hang on it.
    Wait();
  }
}

bool BackgroundRun::Stop() {
  if (ended_ || ::kill(pid_, SIGSTOP) != 0) return false;
  int raw = 0;
  while (true) {
    // WUNTRACED makes waitpid report a stop as well as an end; without it the call would block on
    // the stopped child.
    const pid_t got = ::waitpid(pid_, &raw, WUNTRACED);
    if (got < 0 && errno == EINTR) continue;
    if (got != pid_) return false;
    if (WIFSTOPPED(raw)) return true;
    ended_ = true;
    status_ = StatusOf(raw);
    return false;
  }
}

void BackgroundRun::Kill() {
  if (!ended_) ::kill(pid_, SIGKILL);
}

bool BackgroundRun::Ended() {
  if (ended_) return true;
  int raw = 0;
  if (::waitpid(pid_, &raw, WNOHANG) == pid_ && !WIFSTOPPED(raw)) {
    ended_ = true;
    status_ = StatusOf(raw);
  }
  return ended_;
}

int BackgroundRun::Wait() {
  while (!ended_) {
    int raw = 0;
    const pid_t got = ::waitpid(pid_, &raw, 0);
    if (got < 0 && errno == EINTR) continue;
    // On any other waitpid failure the result is the initial -1.
    if (got != pid_) break;
    if (WIFSTOPPED(raw)) continue;
    ended_ = true;
    status_ = StatusOf(raw);
  }
  return status_;
}

}  // namespace merlox::testing
