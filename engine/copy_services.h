#ifndef MERLOX_ENGINE_COPY_SERVICES_H_
#define MERLOX_ENGINE_COPY_SERVICES_H_

#include <cstdint>

#include "dialogs/copy_log.h"
#include "dialogs/settings.h"
#include "dialogs/windows.h"
#include "dos/dos.h"
#include "engine/progress_panel.h"

namespace merlox {

// What every step of the copy run works with. The copy runner builds it once for the
// run from what the program run hands over and its own panel; the steps borrow it.
struct CopyServices {
  Dos& dos;
  Dialogs& dialogs;  // the console and the colour roles
  const OptionSettings& options;
  CopyLog& log;
  ProgressPanel& panel;
  // The run's count of files copied so far, for the summary that the log gets before an
  // "error reading" box ends the run; none in tests of a step alone.
  const int64_t* filesCopied = nullptr;
  // The run's count of matching entries that are not files, for that summary's line.
  const int64_t* notFiles = nullptr;
};

}  // namespace merlox

#endif  // MERLOX_ENGINE_COPY_SERVICES_H_
