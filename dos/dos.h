#ifndef MERLOX_DOS_DOS_H_
#define MERLOX_DOS_DOS_H_

#include <optional>

#include "dos/error_state.h"
#include "host/device_flush.h"
#include "host/drives.h"
#include "host/file_system.h"

namespace merlox {

// What the DOS services work over: the host file system, the drive map on top of it, and
// the run's one error state. The run owns all three and hands this to every caller.
// `flush`, when the run has one, is the file system `fs` itself as it notes what is written
// and brings it to the device (dos/write_out.h).
struct Dos {
  host::FileSystem* fs;
  host::Drives* drives;
  ErrorState* error;
  host::DeviceFlush* flush = nullptr;
};

// The requests made for one file of a run (whether the run wrote it, the space, whether
// it exists, the copy) share what they learn of its directories and names, as one request
// does. The program ends them before it waits for the user, who may change the disk
// meanwhile, and before anything it does after the copy.
class FileRequests {
 public:
  explicit FileRequests(Dos& dos) { scope_.emplace(*dos.drives); }
  void End() { scope_.reset(); }

 private:
  std::optional<host::Drives::Scope> scope_;
};

}  // namespace merlox

#endif  // MERLOX_DOS_DOS_H_
