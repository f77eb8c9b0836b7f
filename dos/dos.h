#ifndef MERLOX_DOS_DOS_H_
#define MERLOX_DOS_DOS_H_

#include "dos/error_state.h"
#include "dos/run_memory.h"
#include "host/device_flush.h"
#include "host/drives.h"
#include "host/file_system.h"

namespace merlox {

// What the DOS services work over: the host file system, the drive map on top of it, and
// the run's one error state, which the run owns, and what the services remember for the
// run. The run hands this to every caller. `flush`, when the run has one, is the file
// system `fs` itself as it notes what is written and brings it to the device
// (dos/device_write_out.h).
struct Dos {
  host::FileSystem* fs;
  host::Drives* drives;
  ErrorState* error;
  host::DeviceFlush* flush = nullptr;
  RunMemory memory = {};
};

// The requests made for one file of a run (whether the run wrote it, the space, whether
// it exists, the copy) share what they learn of its directories and names, as one request
// does, from construction to End or destruction. They must end before the program waits
// for the user, who may change the disk meanwhile: a step that waits takes an `Ended`,
// which only End gives.
class FileRequests {
 public:
  // That the requests of a file have ended.
  class Ended {
    friend class FileRequests;
    Ended() = default;
  };

  explicit FileRequests(Dos& dos) : scope_(*dos.drives) {}
  FileRequests(const FileRequests&) = delete;
  FileRequests& operator=(const FileRequests&) = delete;
  // Ends them; the requests after it learn afresh. Ending again does nothing more.
  Ended End() {
    scope_.End();
    return Ended();
  }

 private:
  host::Drives::Scope scope_;
};

}  // namespace merlox

#endif  // MERLOX_DOS_DOS_H_
