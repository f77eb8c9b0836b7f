#ifndef MERLOX_TESTING_GATED_RUN_H_
#define MERLOX_TESTING_GATED_RUN_H_

#include <sys/types.h>

#include <string>

#include "testing/merlox_run.h"
#include "testing/temp_dir.h"

namespace merlox::testing {

// A FIFO of the test program gated_merlox (testing/programs/gated_merlox.cpp), at which
// its transfer steps (MERLOX_TEST_GATE), its first syncfs (MERLOX_TEST_SYNC_GATE) or its
// first flush of any kind (MERLOX_TEST_FLUSH_GATE) wait.
class Gate {
 public:
  // Makes the FIFO `path`.
  explicit Gate(std::string path);
  ~Gate() { Release(); }
  Gate(const Gate&) = delete;
  Gate& operator=(const Gate&) = delete;

  const std::string& path() const { return path_; }
  // Opens the writing end once the program reads from the gate: true when it does within
  // a minute. The program waits until Release (or Step).
  bool Hold();
  // Lets the transfer step that waits go on; the next one waits again.
  void Step();
  // True once `steps` transfer steps have begun to wait at the gate (each tells it in
  // path() + ".waits"), within a minute.
  bool Waiting(int steps) const;
  // Closes the writing end: nothing waits at the gate any more.
  void Release();

 private:
  std::string path_;
  int writer_ = -1;
};

// gated_merlox started without a terminal, its keys from a FIFO held open (a box waits for
// a key until the program ends), its standard error caught. Its transfer steps wait at
// CopyGate(), and with `gateSync` its first syncfs at SyncGate().
class GatedRun {
 public:
  explicit GatedRun(MerloxStart start, bool gateSync = true);
  ~GatedRun();
  GatedRun(const GatedRun&) = delete;
  GatedRun& operator=(const GatedRun&) = delete;

  Gate& CopyGate() { return copyGate_; }
  // The program has begun its first transfer step, which waits until ReleaseCopy.
  bool InTransfer() { return copyGate_.Hold(); }
  void ReleaseCopy() { copyGate_.Release(); }
  // The program has begun its first syncfs, which waits until ReleaseSync.
  bool InFlush() { return syncGate_.Hold(); }
  void ReleaseSync() { syncGate_.Release(); }
  // Keys for the program, as bytes ("\r" for Enter).
  void Press(const std::string& keys);
  void Signal(int sig);
  // The signal that ended the program, 0 when it exited, -1 when it still runs after a
  // minute.
  int EndingSignal();
  // The exit status once the program exited (-1 when a signal ended it or it still runs).
  int ExitStatus();
  bool FlushFinished() const { return Exists(syncGate_.path() + ".done"); }
  // What it wrote to standard error.
  std::string Err() const { return ReadFile(files_.Path("err")); }

 private:
  TempDir files_;
  Gate syncGate_;
  Gate copyGate_;
  int keys_ = -1;
  pid_t pid_ = -1;
  int status_ = 0;
  bool ended_ = false;
};

}  // namespace merlox::testing

#endif  // MERLOX_TESTING_GATED_RUN_H_
