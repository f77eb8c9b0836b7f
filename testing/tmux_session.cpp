#include "testing/tmux_session.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "testing/temp_dir.h"

namespace merlox::testing {
namespace {

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

TmuxSession::TmuxSession(const std::string& command, const std::string& workingDir, int cols,
                         int rows) {
  static std::atomic<int> counter{0};
  socket_ = "merlox-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  // The pane keeps its last screen after the program ends; the status line is off so the
  // window is exactly the program's grid.
  // tmux sometimes loses a dead pane's exit status, so the shell that runs the program
  // records it in a file of its own.
  statusFile_ = "/tmp/" + socket_ + ".status";
  ::unlink(statusFile_.c_str());
  bellFile_ = "/tmp/" + socket_ + ".bells";
  ::unlink(bellFile_.c_str());
  endMark_ = socket_ + "-ended";
  // The options are in force before the program starts: the window is its full size from
  // the first byte (a late resize can lose the normal screen kept behind the alternate
  // one), and the pane stays after the program ends, however quickly that is.
  configFile_ = "/tmp/" + socket_ + ".conf";
  {
    std::ofstream config(configFile_);
    config << "set-option -g status off\n"
              "set-option -g remain-on-exit on\n"
              "set-option -g default-terminal xterm-256color\n"
              // One line per bell the program rings, so tests can count its tunes.
              "set-hook -g alert-bell " << ShellQuote("run-shell " + ShellQuote("echo >> " + bellFile_))
           << "\n";
  }
  Tmux("-f " + configFile_ + " new-session -d -s t -x " + std::to_string(cols) + " -y " +
       std::to_string(rows) + " -c " + ShellQuote(workingDir) + " " +
       // After the status, the pane's title is set to the end mark: once tmux shows it,
       // tmux has read everything the program wrote before. The pane then stays alive
       // until the session goes, since a dead pane drops what tmux had not read yet.
       ShellQuote(command + "\n echo $? > " + statusFile_ + "; printf '\\033]2;%s\\033\\\\' " +
                  endMark_ + "; exec sleep 86400"));
}

TmuxSession::~TmuxSession() {
  Tmux("kill-server");
  ::unlink(statusFile_.c_str());
  ::unlink(configFile_.c_str());
  ::unlink(bellFile_.c_str());
}

std::string TmuxSession::Tmux(const std::string& args) {
  return ShellOutput("tmux -L " + socket_ + " " + args + " 2>/dev/null");
}

std::string TmuxSession::Query(const std::string& format) {
  return Trimmed(Tmux("display-message -p -t t " + ShellQuote(format)));
}

void TmuxSession::SendKeys(const std::string& keys) { Tmux("send-keys -t t " + keys); }

void TmuxSession::SendText(const std::string& text) {
  Tmux("send-keys -t t -l " + ShellQuote(text));
}

std::string TmuxSession::Capture(bool escapes) {
  return Tmux(std::string("capture-pane -p -N -t t") + (escapes ? " -e" : ""));
}

std::string TmuxSession::CaptureWithHistory(bool escapes) {
  return Tmux(std::string("capture-pane -p -N -S - -t t") + (escapes ? " -e" : ""));
}

std::vector<std::string> TmuxSession::Lines() {
  std::vector<std::string> lines;
  std::istringstream in(Capture());
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool TmuxSession::WaitFor(const std::string& text, double seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (Capture().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

bool TmuxSession::WaitForExit(double seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (ExitStatus() >= 0 && Query("#{pane_title}") == endMark_) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

bool TmuxSession::WaitForGone(const std::string& text, double seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (Capture().find(text) == std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

int TmuxSession::Bells() {
  std::ifstream in(bellFile_);
  int bells = 0;
  std::string line;
  while (std::getline(in, line)) ++bells;
  return bells;
}

bool TmuxSession::WaitForBells(int count, double seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (Bells() >= count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

int TmuxSession::ExitStatus() {
  std::ifstream in(statusFile_);
  int status = -1;
  if (!(in >> status)) return -1;
  return status;
}

void TmuxSession::SignalProgram(int signal) {
  // The program runs as the child of the pane's shell.
  ShellOutput("pkill -" + std::to_string(signal) + " -P " + Query("#{pane_pid}"));
}

bool TmuxSession::CursorVisible() { return Query("#{cursor_flag}") == "1"; }
int TmuxSession::CursorRow() { return std::stoi(Query("#{cursor_y}")) + 1; }
int TmuxSession::CursorCol() { return std::stoi(Query("#{cursor_x}")) + 1; }

}  // namespace merlox::testing
