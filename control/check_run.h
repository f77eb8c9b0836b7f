#ifndef MERLOX_CONTROL_CHECK_RUN_H_
#define MERLOX_CONTROL_CHECK_RUN_H_

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "host/drives.h"
#include "host/file_system.h"
#include "host/progress_line.h"
#include "host/terminal.h"

namespace merlox {

// The first argument that asks for a check run instead of a copy.
constexpr char kCheckArgument[] = "--check";

// Whether the arguments ask for a check run: the first one is kCheckArgument.
bool IsCheckRequest(const std::vector<std::string>& arguments);

// Where a check run's words go.
struct CheckOutput {
  // Standard output: one line per file, then the summary.
  std::ostream* out = nullptr;
  // A line on standard error (the caller adds "merlox: " and writes the text's control
  // bytes in caret notation).
  std::function<void(const std::string& text)> error;
  // The progress line on the terminal; null without one.
  host::ProgressLine* progress = nullptr;
};

// The check run, `merlox --check DIR...`: proves the files of each directory against the
// checksum list there (MX.SHA256), with no source at hand. `dirs` are as typed: a drive
// path ("A:", "A:\PHOTOS") through the drive map, anything else a host path.
// For each directory, in order:
//  - every file the list names is read from its device (its cached pages dropped first),
//    on up to `jobs` workers, and gets one line in sha256sum -c's words, in the list's
//    order: "PATH: OK", "PATH: FAILED" (its SHA-256 differs), "PATH: FAILED open or
//    read" (it is missing, or cannot be opened or read); PATH is the directory as typed,
//    followed by the file's path in the list ("/" between names; "\" after a drive path);
//  - a line of the list that names no file is told on standard error,
//    "PATH/MX.SHA256: N: improperly formatted SHA256 checksum line", and counts as failed;
//  - then "PATH: not in the list" for each file of the directory's tree that the list
//    does not name (the list itself aside), in the order of their bytes;
//  - then "N files checked: N OK, N failed, N missing, N not in the list".
// A directory that is missing, or whose list is missing or cannot be read, gets a line
// on standard error ("File not found - PATH/MX.SHA256") and no others.
// With `output.progress`, the line shows files and bytes done, the rate and the time
// left, drawn again at most every 200 ms of `clock`, and is gone when the run ends.
// Returns the exit status: 2 when a directory or list is missing or cannot be read (or no
// directory is given), else 1 when a listed file failed or is missing, else 0.
// Names are written with their control bytes in caret notation.
int RunCheck(const std::vector<std::string>& dirs, host::FileSystem& fs, host::Drives& drives,
             host::Clock& clock, int jobs, const CheckOutput& output);

}  // namespace merlox

#endif  // MERLOX_CONTROL_CHECK_RUN_H_
