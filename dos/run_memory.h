#ifndef MERLOX_DOS_RUN_MEMORY_H_
#define MERLOX_DOS_RUN_MEMORY_H_

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/file_system.h"

namespace merlox {

// What the DOS services remember across their requests for the rest of the run, beyond
// what the drive map keeps of directories and names: the files the run's copies wrote,
// and the last complete search of a directory.
class RunMemory {
 public:
  // The files the run's copies have written, by identity (device and inode): a later
  // file of the same run never replaces or backs up one of them, however the
  // destination's file system matches names.
  void NoteWritten(const host::FileStat& st) { written_.insert({st.device, st.inode}); }
  bool WrittenThisRun(const host::FileStat& st) const {
    return written_.count({st.device, st.inode}) != 0;
  }
  // The names the run's copies were given, per host directory. Inode numbers alone do
  // not tell whether a later name finds a written file: FUSE file systems (FAT and exFAT
  // sticks) give each spelling of a name, and each new lookup, a number of its own.
  void NoteWrittenName(const std::string& dir, const std::string& name) {
    writtenNames_[dir].insert(name);
  }
  // The names written in `dir` that equal `name` without regard to ASCII case, `name`
  // itself left out.
  std::vector<std::string> WrittenSpellings(const std::string& dir,
                                            const std::string& name) const;
  // Forgets the files written, at a disk change: inode numbers repeat across media, and
  // a file of the fresh disk is never one the run wrote on an earlier one.
  void ForgetWritten() {
    written_.clear();
    writtenNames_.clear();
  }

  // What one search of a directory found, kept so that a second search of the same
  // pattern over the same listing (the count of a run and then its listing) needs no
  // status of its entries again.
  struct ScanResult {
    std::string name;
    int err = 0;  // of reading the entry's status
    host::FileStat stat;
  };
  struct Scan {
    std::string dir;
    std::string pattern;
    uint64_t generation = 0;  // of the listing searched
    std::vector<ScanResult> results;
  };
  // True, with the last complete search moved to *out, when it was of this directory,
  // pattern and listing generation. It serves one search only: a file can change without
  // its directory changing.
  bool TakeScan(const std::string& dir, const std::string& pattern, uint64_t generation,
                Scan* out);
  void KeepScan(Scan scan) { lastScan_ = std::move(scan); }

 private:
  std::set<std::pair<uint64_t, uint64_t>> written_;
  std::map<std::string, std::set<std::string>> writtenNames_;
  Scan lastScan_;
};

}  // namespace merlox

#endif  // MERLOX_DOS_RUN_MEMORY_H_
