#ifndef MERLOX_TESTING_MOVE_RUN_FIXTURE_H_
#define MERLOX_TESTING_MOVE_RUN_FIXTURE_H_

#include <dirent.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/end_run.h"
#include "engine/copy_run.h"
#include "host/device_flush.h"
#include "testing/dialogs_fixture.h"
#include "testing/log_rules.h"
#include "testing/temp_dir.h"

namespace merlox::testing {

// A move through the whole copy run, over a file system that notes what it writes and
// flushes it (the program's own DeviceFlush over the fault file system), with the log on:
// the sources in src_, the destination dst_ (one mount with the sources unless a test
// says otherwise), the log MX.LOG in logDir_.
class MoveRunTest : public DialogsTest {
 protected:
  MoveRunTest() : context_{world_.dos, dialogs_, options_, log_} {
    world_.dos.flush = &flush_;
    dialogs_.outcome = &outcome_;
    options_.moveFiles = true;
    options_.logEnabled = true;
    options_.logFileName = DosPath(logDir_.Path("MX.LOG"));
  }

  // Opens the log afresh. Its file is written through the file system of the fixture's
  // base, which outlives the log; the run's own writes go through the flush.
  void OpenLog() {
    world_.dos.fs = &world_.fs;
    bool abortFlag = false;
    log_.OpenCopyLog("SRC DST /M", 0, abortFlag);
    world_.dos.fs = &flush_;
  }
  // The names in src_ in the order the directory delivers them: the run's listing order.
  std::vector<std::string> ListedNames() const {
    std::vector<std::string> names;
    DIR* dir = ::opendir(src_.path().c_str());
    while (const struct dirent* entry = dir != nullptr ? ::readdir(dir) : nullptr) {
      if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    }
    if (dir != nullptr) ::closedir(dir);
    return names;
  }
  int64_t Run() { return RunInto(dst_.path()); }
  int64_t RunInto(const std::string& hostDir) {
    return RunCopy(context_, DosPath(src_.path()) + "\\*.*", DosPath(hostDir)).filesCopied;
  }
  std::string Src(const std::string& name) const { return DosPath(src_.path()) + "\\" + name; }
  std::string Dst(const std::string& name) const { return DosPath(dst_.path()) + "\\" + name; }
  // The log's lines after its header, trimmed, without empty lines and rules.
  std::vector<std::string> LogLines() const {
    return LogEventLines(ReadFile(logDir_.Path("MX.LOG")));
  }
  // Fresh sources `names` (each holding "content of " and its name), an empty destination
  // on the sources' mount, a fresh log and drive map, no fault; listed_ is the names in
  // the listing's order.
  void PrepareMove(const std::vector<std::string>& names) {
    Shell("rm -rf '" + src_.path() + "'/* '" + dst_.path() + "'/* '" + logDir_.Path("MX.LOG") +
          "'");
    for (const std::string& name : names) WriteFile(src_.Path(name), "content of " + name);
    world_.MapDrives({{'C', {"/", {}}}});
    world_.fs.Reset();
    world_.fs.ReportMount(dst_.path(), 0);
    outcome_ = RunOutcome{};
    OpenLog();
    listed_ = ListedNames();
  }
  // The log's lines of the listed files in their order, each start line followed by
  // `lines(name)`, then the total.
  std::vector<std::string> ExpectedLog(
      const std::function<std::vector<std::string>(const std::string&)>& lines, int64_t total) {
    std::vector<std::string> expected;
    for (const std::string& name : listed_) {
      expected.push_back("Moving " + Src(name) + " to " + Dst(name));
      for (const std::string& line : lines(name)) expected.push_back(line);
    }
    expected.push_back("A total of " + std::to_string(total) + " files were copied");
    return expected;
  }
  static std::vector<std::string> Renamed(const std::string&) { return {"Moved by rename."}; }

  TempDir src_;
  TempDir dst_;
  TempDir logDir_;
  host::DeviceFlush flush_{world_.fs};
  RunOutcome outcome_;
  CopyContext context_;
  std::vector<std::string> listed_;
};

}  // namespace merlox::testing

#endif  // MERLOX_TESTING_MOVE_RUN_FIXTURE_H_
