#ifndef MERLOX_TESTING_TMUX_SESSION_H_
#define MERLOX_TESTING_TMUX_SESSION_H_

#include <string>
#include <vector>

namespace merlox::testing {

// A program run inside a real terminal: a detached tmux session of its own (own server
// socket) with an 80 x 25 window. Keys are sent with send-keys and the screen is read
// with capture-pane. The pane stays after the program ends, so its last screen and exit
// status can be read; every bell the program rings is counted.
class TmuxSession {
 public:
  // Starts `command` (a shell command line, run by sh) in `workingDir`.
  explicit TmuxSession(const std::string& command, const std::string& workingDir = "/tmp",
                       int cols = 80, int rows = 25);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // tmux key names ("Enter", "Escape", "F1", "y").
  void SendKeys(const std::string& keys);
  // Text typed as it stands.
  void SendText(const std::string& text);
  // The screen as text, one line per row, trailing blanks cut; with `escapes` the SGR
  // sequences of colours and attributes are kept (capture-pane -e).
  std::string Capture(bool escapes = false);
  // The pane with every line that scrolled out of it above (lines written below a final
  // grid scroll its top rows away).
  std::string CaptureWithHistory(bool escapes = false);
  std::vector<std::string> Lines();
  // Waits until the screen holds `text`; false after `seconds`.
  bool WaitFor(const std::string& text, double seconds = 10);
  // Waits until the screen no longer holds `text`; false after `seconds`.
  bool WaitForGone(const std::string& text, double seconds = 10);
  // Waits until the program has ended and tmux has shown all it wrote; false after
  // `seconds`.
  bool WaitForExit(double seconds = 10);
  // The bells rung in the terminal so far (a tune where no PC speaker plays it).
  int Bells();
  // Waits until `count` bells have rung; false after `seconds`.
  bool WaitForBells(int count, double seconds = 10);
  // The program's exit status once it has ended, else -1 (128 + n after signal n).
  int ExitStatus();
  // Sends a signal to the program.
  void SignalProgram(int signal);
  // The cursor: visible flag, row and column from 1.
  bool CursorVisible();
  int CursorRow();
  int CursorCol();

 private:
  std::string Tmux(const std::string& args);
  std::string Query(const std::string& format);

  std::string socket_;
  std::string statusFile_;
  std::string configFile_;
  std::string bellFile_;
  std::string endMark_;
};

// Quotes a text for the shell.
std::string ShellQuote(const std::string& text);

}  // namespace merlox::testing

#endif  // MERLOX_TESTING_TMUX_SESSION_H_
