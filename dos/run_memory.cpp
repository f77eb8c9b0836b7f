#include "dos/run_memory.h"

namespace merlox {

bool RunMemory::TakeScan(const std::string& dir, const std::string& pattern,
                         uint64_t generation, Scan* out) {
  if (lastScan_.generation != generation || lastScan_.dir != dir ||
      lastScan_.pattern != pattern) {
    return false;
  }
  *out = std::move(lastScan_);
  lastScan_ = Scan();
  return true;
}

}  // namespace merlox
