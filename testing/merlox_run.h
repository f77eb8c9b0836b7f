#ifndef MERLOX_TESTING_MERLOX_RUN_H_
#define MERLOX_TESTING_MERLOX_RUN_H_

#include <map>
#include <string>
#include <vector>

#include "testing/captured_screen.h"
#include "testing/temp_dir.h"
#include "testing/tmux_session.h"

namespace merlox::testing {

// The program as the build made it: MERLOX_BIN_DIR + "/merlox" (or "/merlox286").
std::string MerloxBinary(const std::string& name = "merlox");

// The program and its help file copied into a fresh directory that every user may enter,
// for runs as another user: the build's own directory may lie under one that only its
// owner can enter (a root user's home is 0700).
class SharedProgram {
 public:
  explicit SharedProgram(const std::string& name = "merlox");
  // The copy of the program.
  std::string binary() const;
  // A script beside the copy that starts it as the unprivileged user nobody with the
  // arguments it is given.
  std::string AsNobody() const;

 private:
  TempDir dir_;
  std::string name_;
};

// How to start the program: its arguments, the environment it gets on top of the test's
// own (MX, NO_COLOR and the MERLOX_ settings of the test process are removed first; the
// locale is C.UTF-8 unless `env` names LANG), its working directory and its binary.
struct MerloxStart {
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
  std::string workingDir = "/tmp";
  std::string binary = MerloxBinary();
  // Shell commands run in the terminal before the program (e.g. to leave text on the
  // normal screen that must be there again after it).
  std::string before;
  // Shell commands run after the program ends, its exit status kept as the run's (e.g.
  // "printf 'DONE\\n'", to wait for DONE and read the terminal as the program left it).
  std::string after;
  // The terminal's size for MerloxRun.
  int cols = 80;
  int rows = 25;
};

// The real merlox run in a tmux terminal of 80 x 25, end to end: keys typed, the screen
// read as text rows or as cells with their colours, the exit status.
class MerloxRun {
 public:
  explicit MerloxRun(const MerloxStart& start);

  // tmux key names ("Enter", "Escape", "F1", "y").
  void Press(const std::string& keys) { session_.SendKeys(keys); }
  bool WaitFor(const std::string& text, double seconds = 10) {
    return session_.WaitFor(text, seconds);
  }
  // Row 1 to 25 as text, trailing blanks cut ("" past the last row).
  std::string Row(int row);
  // The 80 cells of a row with their colours (capture-pane -e).
  std::vector<ScreenCell> Cells(int row);
  // The cells of a row of the copy panel as the final print left it in the normal screen,
  // wherever the shell has scrolled it: rows count as on the program's grid (the row of
  // "Total Files:" is 17). Empty when no panel is to be seen.
  std::vector<ScreenCell> PanelRow(int row);
  bool WaitForExit(double seconds = 10) { return session_.WaitForExit(seconds); }
  // The exit status once the run has ended, which it waits for (a minute at most: -1
  // after that). A mark printed by `after` comes before the status is known.
  int ExitStatus() {
    session_.WaitForExit(60);
    return session_.ExitStatus();
  }
  TmuxSession& session() { return session_; }

 private:
  TmuxSession session_;
};

// A run of the program without a terminal: what it wrote and how it ended.
struct HeadlessResult {
  int status = -1;  // the exit status; -1 when it did not exit (a signal)
  std::string out;  // standard output
  std::string err;  // standard error
};
// Runs the program to its end with standard input read from `input` (keys as bytes; at
// their end every further key is Esc) and standard output and error caught in files.
HeadlessResult RunHeadless(const MerloxStart& start, const std::string& input = "");

// `text` with every occurrence of each name replaced by its value, names in the order
// given (a case's "$DIR" standing for the directory of its run).
std::string Substitute(std::string text,
                       const std::vector<std::pair<std::string, std::string>>& names);

// A case's label as the name of a test: its words run together, each capitalised
// ("a missing source" gives "AMissingSource").
std::string TestNameOf(const std::string& label);

// The command line that MerloxRun gives the shell (exposed for the helper's own test).
std::string MerloxCommand(const MerloxStart& start);

}  // namespace merlox::testing

#endif  // MERLOX_TESTING_MERLOX_RUN_H_
