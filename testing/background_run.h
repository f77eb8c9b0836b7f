#ifndef MERLOX_TESTING_BACKGROUND_RUN_H_
#define MERLOX_TESTING_BACKGROUND_RUN_H_

#include <sys/types.h>

#include <string>

#include "testing/merlox_run.h"
#include "testing/temp_dir.h"

namespace merlox::testing {

// The program run without a terminal as a child process that the test stops, kills or
// waits for at the moments it chooses: the shell command of MerloxCommand, which ends in
// an exec of the program itself (so the child is the program), standard input /dev/null
// (every key is Esc), standard output and error caught in files.
class BackgroundRun {
 public:
  explicit BackgroundRun(const MerloxStart& start);
  // Kills a child that still runs and waits for it.
  ~BackgroundRun();
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;

  // Stops the program (SIGSTOP) and waits until it stands still; false when it ended
  // first.
  bool Stop();
  void Kill();
  // Whether it has ended, without waiting.
  bool Ended();
  // Waits for its end: the exit status, or 128 + the signal that ended it.
  int Wait();
  std::string Err() const { return ReadFile(files_.Path("err")); }

 private:
  TempDir files_;
  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = -1;
};

}  // namespace merlox::testing

#endif  // MERLOX_TESTING_BACKGROUND_RUN_H_
