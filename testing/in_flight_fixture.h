#ifndef MERLOX_TESTING_IN_FLIGHT_FIXTURE_H_
#define MERLOX_TESTING_IN_FLIGHT_FIXTURE_H_

// A copy run over files of one directory, with files in flight, for the tests of what the
// run leaves and tells: fresh sources (and older copies of them), the run, and what the
// destination holds after it.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "dialogs/end_run.h"
#include "engine/copy_run.h"
#include "testing/dialogs_fixture.h"
#include "testing/temp_dir.h"

namespace merlox::testing {

constexpr int kFiles = 20;

class InFlightTest : public DialogsTest {
 protected:
  InFlightTest() : context_{world_.dos, dialogs_, options_, log_} {
    dialogs_.outcome = &outcome_;
  }

  std::string Src() const { return dir_.Path("src"); }
  std::string Dst() const { return dir_.Path("dst"); }

  // `files` fresh sources of `size` bytes each and, with `old`, an older copy of each in
  // the destination; returns the sources' names in the order of the run.
  std::vector<std::string> Prepare(int jobs, bool old, int files = kFiles,
                                   size_t size = 100 << 10) {
    Shell("rm -rf '" + Src() + "' '" + Dst() + "'");
    MakeDir(Src());
    MakeDir(Dst());
    for (int i = 1; i <= files; ++i) {
      const std::string name = "f" + std::to_string(i) + ".dat";
      WriteFile(Src() + "/" + name, std::string(size, static_cast<char>('a' + i)));
      if (old) WriteFile(Dst() + "/" + name, "old-" + name);
    }
    world_.MapDrives({{'C', {"/", {}}}});
    world_.error.SetErrorNumber(0);
    world_.fs.Reset();
    boxes_.Reset();
    outcome_ = RunOutcome{};
    context_.jobs = jobs;
    std::vector<std::string> order;
    for (const auto& entry : std::filesystem::directory_iterator(Src())) {
      order.push_back(entry.path().filename().string());
    }
    return order;
  }

  // Runs the copy into Dst() (or `hostDir`); true when it ended early.
  bool Run(const std::string& hostDir = "") {
    try {
      RunCopy(context_, DosPath(Src()) + "\\*.*", DosPath(hostDir.empty() ? Dst() : hostDir));
    } catch (const EndOfRun&) {
      return true;
    }
    return false;
  }

  // The destination's names with what each holds: "new" for a copy of its source,
  // else its bytes.
  std::string Destination() const {
    std::string out;
    for (const auto& entry : std::filesystem::directory_iterator(Dst())) {
      const std::string name = entry.path().filename().string();
      const std::string bytes = ReadFile(entry.path().string());
      const std::string source = Src() + "/" + name;
      const bool copy = std::filesystem::exists(source) && ReadFile(source) == bytes;
      out += name + "=" + (copy ? std::string("new") : bytes) + " ";
    }
    return SortedWords(out);
  }

  static std::string SortedWords(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text + " ") {
      if (c != ' ') {
        word += c;
      } else if (!word.empty()) {
        words.push_back(word);
        word.clear();
      }
    }
    std::sort(words.begin(), words.end());
    std::string out;
    for (const std::string& w : words) out += w + " ";
    return out;
  }

  // How many of the copies were begun as unnamed files so far.
  int Staged() const { return world_.fs.Count(FsCall::kOpenUnnamed); }

  TempDir dir_;
  RunOutcome outcome_;
  CopyContext context_;
};

}  // namespace merlox::testing

#endif  // MERLOX_TESTING_IN_FLIGHT_FIXTURE_H_
