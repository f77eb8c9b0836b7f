#include "engine/disk_space.h"

namespace merlox {

int BufferSize(int64_t freeMemory) {
  if (freeMemory > 12288) return kFullBufferSize;
  if (freeMemory > 4096) return 4096;
  // Below 613 bytes the rule's quotient is 0 or negative: no buffer at all.
  if (freeMemory < 612) return 0;
  return static_cast<int>((freeMemory - 612) / 512 * 512);
}

int64_t EstimateDisks(uint64_t totalBytes, uint64_t diskCapacity, bool floppy) {
  if (floppy && diskCapacity > 0 && totalBytes > diskCapacity) {
    // Every started volume is one more disk to have ready.
    return static_cast<int64_t>(totalBytes / diskCapacity +
                                (totalBytes % diskCapacity != 0 ? 1 : 0));
  }
  return 1;
}

bool IsFloppyDestination(const std::string& destinationPath) {
  return !destinationPath.empty() && (destinationPath[0] == 'A' || destinationPath[0] == 'B');
}

}  // namespace merlox
