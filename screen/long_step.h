#ifndef MERLOX_SCREEN_LONG_STEP_H_
#define MERLOX_SCREEN_LONG_STEP_H_

#include <cstdint>

#include "screen/console.h"

namespace merlox {

// Brings every change of the screen to the display now. Called right before a step that
// may take long (a verification, a flush to the device): a change that the display's
// flush limit held back would otherwise stay unseen for as long as the step lasts. Costs
// nothing when the display already shows every cell.
inline void ShowBeforeLongStep(Console& console) { console.terminal->Flush(true); }

// A transfer of fewer bytes takes about the flush limit even from slow media (1 MiB at
// 30 MB/s), so its held-back change waits for the next flush as usual: forcing one before
// every small file would write the panel once per file.
constexpr uint64_t kLongTransferBytes = 1 << 20;

// As ShowBeforeLongStep, before the transfer of a file of `bytes` bytes.
inline void ShowBeforeTransfer(Console& console, uint64_t bytes) {
  if (bytes >= kLongTransferBytes) ShowBeforeLongStep(console);
}

}  // namespace merlox

#endif  // MERLOX_SCREEN_LONG_STEP_H_
