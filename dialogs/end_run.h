#ifndef MERLOX_DIALOGS_END_RUN_H_
#define MERLOX_DIALOGS_END_RUN_H_

namespace merlox {

// How the run went, told to the caller by the exit status. The program run owns the one
// RunOutcome of a run; the dialogs carry a pointer to it (Dialogs::outcome), so every part
// of the run marks it where it meets the failure: MarkNotDone(dialogs).
struct RunOutcome {
  // Something the run was asked to do was not done: a transfer, verification, backup,
  // deletion, log or printer write failed; a file was skipped as larger than the disk;
  // nothing matched; a file or directory could not be examined; the user gave up at a
  // box. Every early end (EndRun) counts as this.
  bool notDone = false;
  // The command was refused before the copy run began (the option pass, the resolution
  // of source and destination).
  bool refused = false;

  // 0 the run did what was asked (skips by a rule the user chose included), 1 something
  // was not done, 2 the command was refused. A refusal wins: nothing was attempted.
  int ExitStatus() const { return refused ? 2 : notDone ? 1 : 0; }
};

// Thrown by EndRun and caught only by the program run: unwinding closes every open file
// and restores the terminal through their owners. An early end leaves the run's work
// undone, unless `complete`: the end after the help screen, which was all that was asked.
struct EndOfRun {
  bool complete = false;
};

// Ends the run at once, from wherever the failure was met. The screen is left unchanged.
[[noreturn]] inline void EndRun() { throw EndOfRun{}; }
// Ends a run that did what was asked (the help screen).
[[noreturn]] inline void EndRunComplete() { throw EndOfRun{true}; }

}  // namespace merlox

#endif  // MERLOX_DIALOGS_END_RUN_H_
