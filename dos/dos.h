#ifndef MERLOX_DOS_DOS_H_
#define MERLOX_DOS_DOS_H_

#include "dos/error_state.h"
#include "host/drives.h"
#include "host/file_system.h"

namespace merlox {

// What the DOS services work over: the host file system, the drive map on top of it, and
// the run's one error state. The run owns all three and hands this to every caller.
struct Dos {
  host::FileSystem* fs;
  host::Drives* drives;
  ErrorState* error;
};

}  // namespace merlox

#endif  // MERLOX_DOS_DOS_H_
