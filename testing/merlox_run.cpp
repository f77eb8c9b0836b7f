/*
 * Starts the built program for tests, either in a tmux session whose screen can be read or
 * headless with its streams in files. Both ways go through MerloxCommand, which turns a
 * MerloxStart into one shell line with a controlled environment and quoted arguments.
 */
#include "testing/merlox_run.h"

#include <sys/stat.h>

#include "testing/temp_dir.h"

namespace merlox::testing {

std::string MerloxBinary(const std::string& name) {
  return std::string(MERLOX_BIN_DIR) + "/" + name;
}

// The modes are set explicitly and so do not depend on the umask: 0755 lets another user enter the
// directory and run the program, 0644 lets that user read the help file.
SharedProgram::SharedProgram(const std::string& name) : name_(name) {
  ::chmod(dir_.path().c_str(), 0755);
  Shell("cp " + ShellQuote(MerloxBinary(name)) + " " + ShellQuote(MerloxBinary("MX.HLP")) + " " +
        ShellQuote(dir_.path()) + " && chmod 0755 " + ShellQuote(dir_.Path(name)) +
        " && chmod 0644 " + ShellQuote(dir_.Path("MX.HLP")));
  // exec puts the program in the shell's place, so its exit status is the script's own, and "$@"
  // hands the arguments on unsplit.
  WriteFile(dir_.Path("as-nobody"),
            "#!/bin/sh\nexec setpriv --reuid=65534 --regid=65534 --clear-groups " +
                ShellQuote(binary()) + " \"$@\"\n");
  ::chmod(dir_.Path("as-nobody").c_str(), 0755);
}

std::string SharedProgram::binary() const { return dir_.Path(name_); }

std::string SharedProgram::AsNobody() const { return dir_.Path("as-nobody"); }

std::string Substitute(std::string text,
                       const std::vector<std::pair<std::string, std::string>>& names) {
  for (const auto& [name, value] : names) {
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at)) {
      text.replace(at, name.size(), value);
      // Goes on behind the inserted value, so a value that contains its own name does not loop
      // forever: "$A" with the value "$A/x" is replaced once. A later name is still found inside
      // values inserted earlier.
      at += value.size();
    }
  }
  return text;
}

// Characters other than ASCII letters and digits are dropped and make the next letter a capital:
// "exit 2, no-file" gives "Exit2NoFile". Labels that differ only in punctuation can therefore end
// up with the same name.
std::string TestNameOf(const std::string& label) {
  std::string name;
  bool capital = true;
  for (char ch : label) {
    const bool alnum =
        (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
    if (!alnum) {
      capital = true;
      continue;
    }
    name += capital && ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
    capital = false;
  }
  return name;
}

std::string MerloxCommand(const MerloxStart& start) {
  std::string command = start.before.empty() ? "" : start.before + "; ";
  command += "env -u MX -u NO_COLOR";
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::string drive = std::string("MERLOX_DRIVE_") + letter;
    command += " -u " + drive + " -u " + drive + "_SIZE";
  }
  command += " -u MERLOX_LPT1 -u MERLOX_LPT2 -u MERLOX_LPT3";
  if (start.env.count("LANG") == 0) command += " LANG=C.UTF-8";
  // Comes after the -u options, so a variable that was just removed can be set anew by the test.
  for (const auto& [name, value] : start.env) command += " " + ShellQuote(name + "=" + value);
  command += " " + ShellQuote(start.binary);
  for (const std::string& arg : start.args) command += " " + ShellQuote(arg);
  // `after` would otherwise set the exit status of the line; the subshell at the end gives back
  // the saved one.
  if (!start.after.empty()) command += "; status=$?; " + start.after + "; (exit $status)";
  return command;
}

HeadlessResult RunHeadless(const MerloxStart& start, const std::string& input) {
  TempDir files;
  WriteFile(files.Path("in"), input);
  HeadlessResult result;
  // The parentheses put the whole line under the redirections, so what `before` and `after` print
  // is caught too.
  result.status = Shell("cd " + ShellQuote(start.workingDir) + " && (" + MerloxCommand(start) +
                        ") <" + ShellQuote(files.Path("in")) + " >" +
                        ShellQuote(files.Path("out")) + " 2>" + ShellQuote(files.Path("err")));
  result.out = ReadFile(files.Path("out"));
  result.err = ReadFile(files.Path("err"));
  return result;
}

MerloxRun::MerloxRun(const MerloxStart& start)
    : session_(MerloxCommand(start), start.workingDir, start.cols, start.rows) {}

std::vector<ScreenCell> MerloxRun::PanelRow(int row) {
  const std::vector<std::string> lines = session_.Lines();
  int totalsRow = 0;
  for (size_t r = 0; r < lines.size(); ++r) {
    if (lines[r].find("Total Files:") != std::string::npos) totalsRow = static_cast<int>(r) + 1;
  }
  if (totalsRow == 0) return {};
  return Cells(row + totalsRow - 17);
}

std::string MerloxRun::Row(int row) {
  std::vector<std::string> lines = session_.Lines();
  return row >= 1 && row <= static_cast<int>(lines.size()) ? lines[row - 1] : "";
}

std::vector<ScreenCell> MerloxRun::Cells(int row) {
  return CapturedScreen(session_.Capture(true)).Row(row);
}

}  // namespace merlox::testing
