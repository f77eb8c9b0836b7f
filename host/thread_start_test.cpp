/*
 * Checks the signal mask on both sides of StartThread: the one the new thread begins with, and the
 * one its creator has afterwards. Both tests go through the same signal table.
 */
#include "host/thread_start.h"

#include <signal.h>

#include <gtest/gtest.h>

namespace merlox::host {
namespace {

// The signals blocked on the calling thread.
sigset_t BlockedHere() {
  // With a null new set the call changes nothing and just fills in the current mask.
  sigset_t mask;
  ::pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  return mask;
}

struct Case {
  int sig;
  const char* name;
  bool blocked;
};
const Case kCases[] = {
    {SIGINT, "SIGINT", true},     {SIGTERM, "SIGTERM", true},   {SIGHUP, "SIGHUP", true},
    {SIGQUIT, "SIGQUIT", true},   {SIGTSTP, "SIGTSTP", true},   {SIGWINCH, "SIGWINCH", true},
    {SIGCONT, "SIGCONT", true},   {SIGPIPE, "SIGPIPE", true},   {SIGUSR1, "SIGUSR1", true},
    {SIGSEGV, "SIGSEGV", false},  {SIGBUS, "SIGBUS", false},    {SIGFPE, "SIGFPE", false},
    {SIGILL, "SIGILL", false},    {SIGTRAP, "SIGTRAP", false},  {SIGSYS, "SIGSYS", false},
    {SIGABRT, "SIGABRT", false},
};

TEST(StartThreadTest, TheThreadBeginsWithEverySignalButTheCrashesBlocked) {
  sigset_t seen;
  sigemptyset(&seen);
  // The join makes the thread's write to `seen` complete before the checks read it.
  StartThread([&seen] { seen = BlockedHere(); }).join();
  for (const Case& c : kCases) {
    EXPECT_EQ(sigismember(&seen, c.sig) == 1, c.blocked) << c.name;
  }
}

TEST(StartThreadTest, TheCreatorKeepsItsOwnMask) {
  sigset_t one;
  sigemptyset(&one);
  // SIGUSR2 is not in kCases, so every signal of the table must be found open afterwards.
  sigaddset(&one, SIGUSR2);
  sigset_t before;
  ::pthread_sigmask(SIG_SETMASK, &one, &before);
  StartThread([] {}).join();
  const sigset_t after = BlockedHere();
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  for (const Case& c : kCases) EXPECT_EQ(sigismember(&after, c.sig), 0) << c.name;
  EXPECT_EQ(sigismember(&after, SIGUSR2), 1);
}

}  // namespace
}  // namespace merlox::host
