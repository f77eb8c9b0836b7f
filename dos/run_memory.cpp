/*
 * Finds the other spellings of a written name and hands out the kept directory search once.
 */
#include "dos/run_memory.h"

#include "host/ascii.h"

namespace merlox {

std::vector<std::string> RunMemory::WrittenSpellings(const std::string& dir,
                                                     const std::string& name) const {
  std::vector<std::string> spellings;
  // Looked up with find, since indexing would add an empty entry for an unknown directory.
  const auto names = writtenNames_.find(dir);
  if (names == writtenNames_.end()) return spellings;
  for (const std::string& written : names->second) {
    if (written != name && host::SameIgnoringCase(written, name)) spellings.push_back(written);
  }
  return spellings;
}

bool RunMemory::TakeScan(const std::string& dir, const std::string& pattern,
                         uint64_t generation, Scan* out) {
  if (lastScan_.generation != generation || lastScan_.dir != dir ||
      lastScan_.pattern != pattern) {
    return false;
  }
  *out = std::move(lastScan_);
  // A moved-from scan has unspecified strings, so it is replaced to keep it from matching again.
  lastScan_ = Scan();
  return true;
}

}  // namespace merlox
