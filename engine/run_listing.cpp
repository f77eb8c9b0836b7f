#include "engine/run_listing.h"

#include <algorithm>

#include "dos/disk_queries.h"
#include "dos/file_queries.h"
#include "dos/left_behind.h"
#include "engine/copy_run.h"
#include "host/dos_path.h"

namespace merlox {
namespace {

// The listing of a run over the source directory alone.
bool ListDirectory(Dos& dos, const std::string& sourceSpec, RunListing& listing,
                   CopyOutcome& outcome, const std::function<void(const std::string&)>& note) {
  if (std::string dir; HostDirectoryOf(dos, listing.sourceDir, &dir)) {
    ReturnLeftBehind(dos, dir, note, /*keepListing=*/true);
  }
  listing.filesFound = FileCount(dos, sourceSpec);
  if (dos.error->ErrorFlag()) {
    outcome.errorPath = listing.sourceDir;
    return false;
  }
  if (listing.filesFound <= 0) {
    dos.error->SetErrorNumber(kErrorFileNotFound);
    outcome.errorPath = sourceSpec;
    return false;
  }
  // Room for the counted files only. Files deleted between the count and the listing
  // leave no record and are not processed; files added in between are not listed.
  listing.tree.resize(1);
  std::vector<DirectoryRecord>& entries = listing.tree[0].files;
  entries.resize(static_cast<size_t>(listing.filesFound));
  const size_t listed = ReadDirectory(dos, sourceSpec, listing.totalBytes, entries.data(),
                                      entries.size(), &outcome.notFiles);
  if (dos.error->ErrorFlag()) {
    // The directory could be counted but not listed: the run fails as a failed count
    // does, rather than go through no file and call that complete.
    outcome.errorPath = listing.sourceDir;
    return false;
  }
  entries.resize(listed);
  return true;
}

// The listing of a run over the whole tree (includeSubdirectories).
bool ListTree(Dos& dos, const OptionSettings& options, const std::string& sourceSpec,
              const std::string& destinationDir, RunListing& listing, CopyOutcome& outcome,
              const std::function<void(const std::string&)>& note) {
  // The walk starts from the source directory in full, so that no directory name below
  // it (one holding a ":") can be read as a drive.
  const std::string name = sourceSpec.substr(host::DirectoryPartLength(sourceSpec));
  listing.tree = ReadTree(dos, listing.sourceDir + name, options.includeAllFiles,
                          destinationDir, listing.totalBytes,
                          [&](const std::string& dir) {
                            ReturnLeftBehind(dos, dir, note, /*keepListing=*/true);
                          });
  if (dos.error->ErrorFlag()) {
    outcome.errorPath = listing.sourceDir;
    return false;
  }
  listing.filesFound = 0;
  bool unreadable = false;
  for (const TreeDirectory& dir : listing.tree) {
    listing.filesFound += static_cast<int64_t>(dir.files.size());
    outcome.notFiles += dir.notFiles;
    unreadable = unreadable || dir.errorNumber != 0;
  }
  // A directory that could not be read is reported in the run, even when nothing else
  // was found.
  if (listing.filesFound == 0 && !unreadable) {
    dos.error->SetErrorNumber(kErrorFileNotFound);
    outcome.errorPath = sourceSpec;
    return false;
  }
  return true;
}

}  // namespace

size_t TreeLevels(const std::string& relativePath) {
  return static_cast<size_t>(std::count(relativePath.begin(), relativePath.end(), '\\'));
}

size_t RunListing::DirectoryOf(int64_t number) const {
  return static_cast<size_t>(
      std::upper_bound(firstNumber.begin(), firstNumber.end(), number) - firstNumber.begin() -
      1);
}

bool ListRun(Dos& dos, const OptionSettings& options, const std::string& sourceSpec,
             const std::string& destinationDir, RunListing& listing, CopyOutcome& outcome,
             const std::function<void(const std::string& line)>& note) {
  listing.sourceDir = SourceDirectory(dos, sourceSpec);
  const bool listed =
      options.includeSubdirectories
          ? ListTree(dos, options, sourceSpec, destinationDir, listing, outcome, note)
          : ListDirectory(dos, sourceSpec, listing, outcome, note);
  if (!listed) return false;
  listing.firstNumber.clear();
  int64_t number = 1;
  for (const TreeDirectory& dir : listing.tree) {
    listing.firstNumber.push_back(number);
    number += static_cast<int64_t>(dir.files.size());
  }
  listing.filesListed = number - 1;
  return true;
}

}  // namespace merlox
