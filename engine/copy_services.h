#ifndef MERLOX_ENGINE_COPY_SERVICES_H_
#define MERLOX_ENGINE_COPY_SERVICES_H_

#include <cstdint>
#include <string>

#include "dialogs/copy_log.h"
#include "dialogs/settings.h"
#include "dialogs/windows.h"
#include "dos/dos.h"
#include "engine/disk_space.h"
#include "engine/progress_panel.h"

namespace merlox {

// What the program run hands the copy run; the program run owns all of it.
struct CopyContext {
  Dos& dos;
  Dialogs& dialogs;  // the console and the colour roles
  const OptionSettings& options;
  CopyLog& log;
  // Bytes free for the transfer buffer; on a host memory is plentiful.
  int64_t freeMemory = kPlentifulMemory;
  // How many files are in flight at once: their bytes moved by as many workers while the
  // run takes the files through their tests in order (1: one file at a time).
  int jobs = 1;
};

// What a copy run came to.
struct CopyOutcome {
  int64_t filesCopied = 0;
  // The matching entries that are not files (devices, FIFOs, sockets, dangling links).
  int64_t notFiles = 0;
  // The files that could not be copied and are told by a line of their own instead of a
  // box: a file's own failure or a skip that only a host gives (`failedWithoutBox`), and a
  // file larger than the whole disk. When one of the former came, one box after the last
  // file counts them all.
  int64_t notCopied = 0;
  int64_t failedWithoutBox = 0;
  // The path that the error the run leaves is about (the source name and wildcards that
  // matched nothing, the directory that is missing, the file whose transfer failed).
  std::string errorPath = {};
};

// What every step of the copy run works with: what the program run handed over, and the
// runner's own panel and outcome. The copy runner builds it once for the run; the steps
// borrow it.
struct CopyServices : CopyContext {
  ProgressPanel& panel;
  // The run's outcome so far, for the summary that the log gets before an "error
  // reading" box ends the run; none in tests of a step alone.
  const CopyOutcome* outcome = nullptr;
};

}  // namespace merlox

#endif  // MERLOX_ENGINE_COPY_SERVICES_H_
