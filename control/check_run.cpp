#include "control/check_run.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <unordered_set>

#include "control/check_files.h"
#include "dos/checksum_list.h"
#include "dos/error_state.h"
#include "engine/file_progress.h"
#include "engine/in_order_pool.h"
#include "host/ascii.h"
#include "host/caret_notation.h"
#include "host/dos_code.h"
#include "host/dos_path.h"

namespace merlox {

bool IsCheckRequest(const std::vector<std::string>& arguments) {
  return !arguments.empty() && arguments[0] == kCheckArgument;
}

namespace {

constexpr char kImproperLine[] = ": improperly formatted SHA256 checksum line";
// How often the progress line is drawn again at most.
constexpr double kRedrawMs = 200;
// Files handed to the workers and not yet told, at most, per worker: enough that a large
// file does not leave the workers idle behind it, nor the walk of the tree, which the
// run's thread makes while they read.
constexpr size_t kAheadPerWorker = 64;
// A job takes up to this many files of the list at once, so that the reads of small files
// wait on the device side by side: each worker asks for the files of its job together.
// A short list gives each job one file, so that a few large files are read in parallel.
constexpr size_t kMostFilesPerJob = 8;
constexpr size_t kJobsPerWorker = 16;

// A directory to check: where it is, and how its files are named to the user.
struct CheckedDir {
  std::string host;
  std::string shown;  // the directory as typed, with a separator after it
  bool drivePath = false;

  // A path of the list as the user is told it.
  std::string Shown(const std::string& path) const {
    std::string told = shown + path;
    if (drivePath) std::replace(told.begin() + shown.size(), told.end(), '/', '\\');
    return told;
  }
};

struct Counts {
  int64_t ok = 0;
  int64_t failed = 0;
  int64_t missing = 0;
  int64_t notListed = 0;
};

std::string ErrorTextOf(host::DosCode code) { return ErrorText(ErrorNumberOf(code)); }

bool IsDrivePath(const std::string& text) {
  const char letter = host::AsciiUpper(text.empty() ? ' ' : text[0]);
  return text.size() >= 2 && letter >= 'A' && letter <= 'Z' && text[1] == ':';
}

class CheckRun {
 public:
  CheckRun(host::FileSystem& fs, host::Drives& drives, host::Clock& clock, int jobs,
           const CheckOutput& output)
      : fs_(fs), drives_(drives), clock_(clock), output_(output),
        workers_(std::max(jobs, 1)), pool_(workers_) {}

  int Run(const std::vector<std::string>& dirs) {
    if (dirs.empty()) {
      Tell("--check needs the directory to check: merlox --check DIR...");
      status_ = 2;
    }
    for (const std::string& dir : dirs) CheckDirectory(dir);
    if (output_.progress != nullptr) output_.progress->Clear();
    output_.out->flush();
    return status_;
  }

 private:
  void CheckDirectory(const std::string& typed) {
    CheckedDir dir;
    if (!Resolve(typed, &dir)) {
      status_ = 2;
      return;
    }
    const std::string listShown = dir.Shown(kChecksumListName);
    std::string bytes;
    if (const int err = ReadChecksumList(fs_, dir.host, &bytes); err != 0) {
      Tell(ErrorTextOf(host::TranslateErrno(err, host::Request::kRead)) + " - " + listShown);
      status_ = 2;
      return;
    }
    const ParsedChecksumList list = ParseChecksumList(bytes);
    Counts counts;
    for (int line : list.malformed) Tell(listShown + ": " + std::to_string(line) + kImproperLine);
    counts.failed += static_cast<int64_t>(list.malformed.size());
    TreeFiles tree;
    TellListedFiles(dir, list.entries, counts,
                    [&] { tree = ListTreeFiles(fs_, dir.host); });
    TellUnlisted(dir, list.entries, tree, counts);
    Say(std::to_string(counts.ok + counts.failed + counts.missing) + " files checked: " +
        std::to_string(counts.ok) + " OK, " + std::to_string(counts.failed) + " failed, " +
        std::to_string(counts.missing) + " missing, " + std::to_string(counts.notListed) +
        " not in the list");
    if (counts.failed + counts.missing > 0) status_ = std::max(status_, 1);
  }

  // Where the directory typed is; false, with its line told, when it is none.
  bool Resolve(const std::string& typed, CheckedDir* dir) {
    dir->drivePath = IsDrivePath(typed);
    if (dir->drivePath) {
      const std::string dosPath = host::AsciiUpperCase(typed.substr(0, 1)) + typed.substr(1);
      host::Drives::Location where;
      host::DosCode status = drives_.ResolveParent(dosPath, &where);
      dir->host = where.dir;
      if (status.ok() && !where.name.empty()) {
        std::string entry;
        status = drives_.FindEntry(where.dir, where.name, &entry);
        dir->host = where.HostPath(entry);
      }
      if (!status.ok()) {
        Tell(ErrorTextOf(status) + " - " + typed);
        return false;
      }
      const char last = typed.back();
      dir->shown = typed + (last == '\\' || last == ':' ? "" : "\\");
    } else {
      dir->host = typed;
      dir->shown = typed + (!typed.empty() && typed.back() == '/' ? "" : "/");
    }
    host::FileStat st;
    if (fs_.Stat(dir->host, &st) != 0 || st.type != host::FileStat::Type::kDirectory) {
      Tell(ErrorTextOf(host::DosCode::Condition(host::kCondPathNotFound)) + " - " + typed);
      return false;
    }
    return true;
  }

  // Tells every listed file in order; `meanwhile` runs once, while the workers read the
  // first of them.
  void TellListedFiles(const CheckedDir& dir, const std::vector<ChecksumEntry>& entries,
                       Counts& counts, const std::function<void()>& meanwhile) {
    Progress progress;
    progress.files = entries.size();
    progress.start = clock_.Now();
    progress.lastDraw = progress.start;
    std::atomic<uint64_t> bytesRead{0};
    size_t told = 0;
    auto tellOldest = [&] {
      if (output_.progress != nullptr) {
        while (!pool_.WaitOldest(std::chrono::milliseconds(static_cast<int>(kRedrawMs)))) {
          Draw(progress, told, bytesRead.load(std::memory_order_relaxed));
        }
      }
      for (const FileCheck& check : pool_.TakeOldest()) {
        TellFile(dir, entries[told++], check, counts);
      }
      Draw(progress, told, bytesRead.load(std::memory_order_relaxed));
    };
    // While the workers read the first files: the sizes of all of them for the time left
    // (asked only where it is shown: without a terminal nobody reads it), and `meanwhile`.
    // The line is drawn only after it.
    bool done = false;
    auto once = [&] {
      if (done) return;
      done = true;
      if (output_.progress != nullptr) {
        for (const ChecksumEntry& entry : entries) {
          host::FileStat st;
          if (fs_.Stat(host::JoinHostPath(dir.host, entry.path), &st) == 0) {
            progress.bytes += st.size;
          }
        }
      }
      meanwhile();
    };
    const size_t workers = static_cast<size_t>(workers_);
    const size_t perJob =
        std::clamp<size_t>(entries.size() / (workers * kJobsPerWorker), 1, kMostFilesPerJob);
    for (size_t first = 0; first < entries.size(); first += perJob) {
      if (pool_.InFlight() * perJob >= kAheadPerWorker * workers) {
        once();
        tellOldest();
      }
      std::vector<FileToCheck> files;
      for (size_t i = first; i < std::min(first + perJob, entries.size()); ++i) {
        files.push_back({host::JoinHostPath(dir.host, entries[i].path), entries[i].hex});
      }
      pool_.Submit([this, files = std::move(files), &bytesRead] {
        return CheckFiles(fs_, files, &bytesRead);
      });
    }
    once();
    while (pool_.InFlight() > 0) tellOldest();
  }

  void TellFile(const CheckedDir& dir, const ChecksumEntry& entry, const FileCheck& check,
                Counts& counts) {
    const char* word = "";
    switch (check.outcome) {
      case FileCheck::Outcome::kOk: word = "OK"; ++counts.ok; break;
      case FileCheck::Outcome::kFailed: word = "FAILED"; ++counts.failed; break;
      case FileCheck::Outcome::kUnreadable: word = "FAILED open or read"; ++counts.failed; break;
      case FileCheck::Outcome::kMissing: word = "FAILED open or read"; ++counts.missing; break;
    }
    Say(dir.Shown(entry.path) + ": " + word);
  }

  void TellUnlisted(const CheckedDir& dir, const std::vector<ChecksumEntry>& entries,
                    const TreeFiles& tree, Counts& counts) {
    std::unordered_set<std::string> listed;
    for (const ChecksumEntry& entry : entries) listed.insert(entry.path);
    for (const auto& [path, err] : tree.unreadable) {
      Tell(ErrorTextOf(host::TranslateErrno(err, host::Request::kDirectory)) + " - " +
           dir.Shown(path));
    }
    for (const std::string& path : tree.paths) {
      if (path == kChecksumListName || listed.count(path) > 0) continue;
      Say(dir.Shown(path) + ": not in the list");
      ++counts.notListed;
    }
  }

  struct Progress {
    uint64_t files = 0;
    uint64_t bytes = 0;
    double start = 0;
    double lastDraw = 0;
  };

  // The progress line, at most every kRedrawMs.
  void Draw(Progress& progress, uint64_t filesDone, uint64_t bytesDone) {
    if (output_.progress == nullptr) return;
    const double now = clock_.Now();
    if (now - progress.lastDraw < kRedrawMs) return;
    progress.lastDraw = now;
    const double elapsed = now - progress.start;
    std::string line = "Checking  " + Grouped(filesDone) + " of " + Grouped(progress.files) +
                       " files  " + BytesOfText(bytesDone, progress.bytes);
    if (bytesDone == 0 || elapsed <= 0) {
      line += "  --:-- left";
    } else {
      const double rate = bytesDone * 1000.0 / elapsed;
      const uint64_t left = bytesDone >= progress.bytes ? 0 : progress.bytes - bytesDone;
      line += "  " + RateText(rate) + "  " +
              TimeText(static_cast<uint64_t>(std::ceil(left / rate))) + " left";
    }
    output_.out->flush();
    output_.progress->Show(line);
  }

  // A line on standard output.
  void Say(const std::string& line) {
    if (output_.progress != nullptr) output_.progress->Clear();
    *output_.out << host::CaretNotation(line) << '\n';
  }

  // A line on standard error, after what standard output was told before it.
  void Tell(const std::string& text) {
    if (output_.progress != nullptr) output_.progress->Clear();
    output_.out->flush();
    output_.error(text);
  }

  host::FileSystem& fs_;
  host::Drives& drives_;
  host::Clock& clock_;
  const CheckOutput& output_;
  const int workers_;
  InOrderPool<std::vector<FileCheck>> pool_;
  int status_ = 0;
};

}  // namespace

int RunCheck(const std::vector<std::string>& dirs, host::FileSystem& fs, host::Drives& drives,
             host::Clock& clock, int jobs, const CheckOutput& output) {
  CheckRun run(fs, drives, clock, jobs, output);
  return run.Run(dirs);
}

}  // namespace merlox
