#ifndef MERLOX_HOST_SIGNAL_POLICY_H_
#define MERLOX_HOST_SIGNAL_POLICY_H_

namespace merlox::host {

// What every signal does to the process, in one place.
//
// - Ending signals (SIGINT, SIGTERM, SIGHUP, SIGQUIT) come from outside and end the run.
//   They are held back while one file is copied (HeldSignals). When one acts, the file
//   registered in host/exit_hooks.h is removed, the terminal is given back and the signal's
//   default action ends the process, so its status is 128 + the signal's number.
// - Crash signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP) are handled the same
//   way and are never held.
// - SIGTSTP (Ctrl-Z) gives the terminal back while the process is stopped and takes it
//   again when the process is continued.
// - SIGWINCH asks for the whole screen to be drawn again.

// What the terminal does on the way out and back in. Both run inside a signal handler:
// they may only make async-signal-safe calls.
struct TerminalSignalHooks {
  void (*giveBack)() = nullptr;   // put the terminal back as the user had it
  void (*takeAgain)() = nullptr;  // take it over again after a stop
  // After giveBack, when the ending signal `sig` is about to end the process: the last
  // words of the display (the screen as it stood, a line on standard error).
  void (*endedBy)(int sig) = nullptr;
};

// Installs the handlers of the policy (once per process; later calls only replace the
// hooks).
void InstallSignalPolicy(const TerminalSignalHooks& hooks);

// Holds the ending signals back until the matching release (calls nest): one that comes
// meanwhile is only noted, and acts at the last release. No system call unless one came.
// With `secondEndsAtOnce` (a flush to the device, which may take long) a second ending
// signal while one is noted does not wait: it ends the process at once.
void HoldEndingSignals(bool secondEndsAtOnce = false);
void ReleaseEndingSignals(bool secondEndsAtOnce = false);
// Whether an ending signal came while they were held and waits for the release.
bool EndingSignalNoted();

// Registers what an ending signal does before it ends the process, after the file of
// host/exit_hooks.h is removed and before the terminal is given back: `flush` brings what
// the run wrote to the device. It runs inside the handler with the ending signals let
// through, so a second one ends the process at once; it may only make
// async-signal-safe calls. Not called for a signal that ends the process at once.
void SetFlushOnEnd(void (*flush)());

// Registers what a held ending signal does in the program's own flow, at the release that
// lets it act and before it ends the process (where a flush can show its progress): the
// signal stays noted while `hook` runs, so another ending signal ends the process at once.
void SetBeforeHeldSignalEnds(void (*hook)());

// Whether the screen must be drawn again in full (a resize, a continue after a stop), and
// the way to ask for it and to take the request.
bool RepaintRequested();
void RequestRepaint();
void ClearRepaintRequest();

}  // namespace merlox::host

#endif  // MERLOX_HOST_SIGNAL_POLICY_H_
