#include "control/run.h"

#include "control/command_text.h"
#include "control/confirm_window.h"
#include "control/help_screen.h"
#include "control/host_arguments.h"
#include "control/machine_values.h"
#include "control/options.h"
#include "control/paths.h"
#include "dialogs/end_run.h"
#include "dialogs/windows.h"
#include "dos/disk_queries.h"
#include "engine/copy_run.h"
#include "dos/file_queries.h"
#include "dos/strings.h"
#include "host/ascii.h"
#include "host/dos_path.h"
#include "host/local_time.h"
#include "host/printer.h"
#include "screen/sound.h"
#include "screen/video.h"

namespace merlox {

const char kMxNeedsTerminal[] = "MX needs confirming at a terminal; give the command as arguments";

namespace {

// Shows the text in the message box and ends the run; `about` is the path a text that
// names no file is about, for the line on standard error.
[[noreturn]] void EndWithMessage(Dialogs& dialogs, const std::string& text,
                                 const std::string& about = "") {
  bool abortFlag = false;
  MessageBox(dialogs, text, abortFlag, about);
  EndRun();
}

// The command is refused before anything was attempted: exit status 2.
[[noreturn]] void EndWithRefusal(Dialogs& dialogs, const std::string& text,
                                 const std::string& about = "") {
  dialogs.outcome->refused = true;
  EndWithMessage(dialogs, text, about);
}

}  // namespace

std::vector<std::string> CommandArguments(const std::vector<std::string>& arguments) {
  if (!arguments.empty() && (arguments[0] == "--help" || arguments[0] == "-h")) return {"/H"};
  return arguments;
}

namespace {

// What standard error is told after a run that did not do what was asked.
using Hints = std::vector<std::string>;

void RunSteps(Console& console, Dos& dos, host::Printers& printers, const RunInput& input,
              RunOutcome& outcome, Hints& hints) {
  MachineValues machine;
  machine.delayCalibration = CalibrateDelay(console);
  int mode = 0, page = 0, pageSize = 0;
  VideoInfo(console, mode, page, pageSize, machine.screenRows, machine.screenCols);
  const ColorScheme colors = ColorSchemeFor(DisplayType(console));
  OptionSettings options;
  Dialogs dialogs{&console, &colors};
  dialogs.outcome = &outcome;
  console.terminal->SetCursor(false, 1, 1);

  const std::string programDir = host::DirectoryOfHostPath(host::ExecutablePath());
  HelpScreen help;
  std::string failure = PrepareHelp(console, dos, machine, programDir, help);
  if (!failure.empty()) {
    EndWithMessage(dialogs, failure, ShownPath(dos, HelpFileCandidates(programDir)[0]));
  }

  const HostArguments hostArguments =
      ReadHostPaths(CommandArguments(input.arguments), *dos.fs, *dos.drives, input.workingDir,
                    input.homeDir);
  const std::vector<std::string>& arguments = hostArguments.arguments;
  hints = hostArguments.hints;
  CommandSource source = ChooseCommandText(CommandTail(arguments), input.mxValue);
  if (source.kind == CommandSource::Kind::kNone) {
    ShowHelp(console, machine, help, input.standardOutput);
  }
  std::string commandText = source.text;
  if (source.kind == CommandSource::Kind::kEnvironment) {
    // Nobody sees the value without a terminal, so nobody can confirm it: the run does
    // not take it, and a script is told how to give its command.
    if (!console.terminal->Visible()) {
      console.terminal->Report(kMxNeedsTerminal);
      EndRun();
    }
    commandText = ConfirmEnvironmentValue(dialogs, machine, commandText);
  }

  // The shell has split the command line already: a space inside an argument is part of
  // its element. The value of MX is one string, cut at every space and "/".
  const bool fromCommandLine = source.kind == CommandSource::Kind::kCommandLine;
  std::vector<std::string> argList =
      fromCommandLine ? ArgumentListOf(arguments) : ArgumentList(commandText);
  // The same elements in the case they were typed, for the names the run creates.
  std::vector<std::string> typed = fromCommandLine ? ArgumentListOf(arguments, true)
                                                   : ArgumentList(input.mxValue.value_or(""));
  if (typed.size() != argList.size()) typed = argList;
  if (IsHelpRequest(argList)) ShowHelp(console, machine, help, input.standardOutput);

  RunPaths paths;
  std::string refusal;
  bool resolved = ResolvePaths(dos, argList, paths, refusal);
  help.Free();
  if (!resolved) EndWithRefusal(dialogs, refusal, paths.refusalPath);

  // A name after the source and the destination is refused as the option it would be
  // read as, with the advice for the wildcard that the shell most likely expanded; an
  // argument written as another program's option has told what the name is.
  const std::string thirdName = fromCommandLine ? ThirdName(arguments) : "";
  if (!thirdName.empty()) {
    if (!hostArguments.dashedOption) hints.push_back(kQuoteWildcardHint);
    EndWithRefusal(dialogs, kInvalidParameter +
                                host::AsciiUpperCase(thirdName.substr(0, thirdName.find('/'))));
  }
  size_t refused = 0;
  if (!ParseOptions(argList, paths.firstOption, options, refusal, &typed, &refused)) {
    // "/tmp" is the option TMP; the directory is written "/tmp/".
    const std::string hint =
        fromCommandLine ? RootDirectoryHint(arguments, typed[refused], *dos.fs) : "";
    if (!hint.empty()) hints.push_back(hint);
    EndWithRefusal(dialogs, refusal);
  }
  dialogs.options = &options;

  // The log file and the printer, as the options ask. The log owns the open log file, so
  // it is closed on every way out of the run, EndRun's unwinding included.
  CopyLog log(dialogs, options, dos, printers);
  bool abortFlag = false;
  log.OpenCopyLog(commandText, host::NowSeconds(), abortFlag);
  CopyContext context{dos, dialogs, options, log};
  context.jobs = input.jobs;
  const CopyOutcome result = RunCopy(context, paths.sourceSpec, paths.destinationPath);
  if (dos.error->ErrorFlag()) {
    // Reported; the shutdown goes on. Nothing matched, a directory was missing or a
    // transfer failed: the run did not do what was asked.
    MarkNotDone(dialogs);
    const std::string text = ErrorText(dos.error->ErrorNumber());
    abortFlag = false;
    // A box of the run's own may have told it already (a backup that could not be made).
    if (!Told(dialogs, text, result.errorPath)) {
      MessageBox(dialogs, text, abortFlag, result.errorPath);
    }
  }
  // The printer's closing form feed; its outcome does not matter, the run ends next. The
  // log file closes with its owner when this scope ends.
  log.CloseCopyLog(abortFlag);

  console.terminal->SetCursor(true, machine.screenRows, 1);
}

}  // namespace

int Run(Console& console, Dos& dos, host::Printers& printers, const RunInput& input) {
  RunOutcome outcome;
  Hints hints;
  try {
    RunSteps(console, dos, printers, input, outcome, hints);
  } catch (const EndOfRun& end) {
    // Whatever the run had opened was closed while unwinding to here.
    if (!end.complete) outcome.notDone = true;
  }
  // What was not done stays in the terminal's scrollback: the lines that the run without
  // a terminal writes as they come.
  if (outcome.ExitStatus() == 1) console.terminal->TellReportsAtEnd();
  if (outcome.ExitStatus() != 0) {
    for (const std::string& hint : hints) console.terminal->ReportAtEnd(hint);
  }
  return outcome.ExitStatus();
}

}  // namespace merlox
