#ifndef MERLOX_TESTING_DOS_FIXTURE_H_
#define MERLOX_TESTING_DOS_FIXTURE_H_

#include <map>
#include <string>

#include "dos/dos.h"
#include "host/drives.h"
#include "testing/fault_file_system.h"

namespace merlox::testing {

// The DOS services over the real file system (with the fault file system's log and
// faults), drive C being "/" unless the test maps other drives; the working directory is
// "/".
struct DosWorld {
  explicit DosWorld(std::map<char, host::DriveSetting> drives = {{'C', {"/", {}}}},
                    const std::string& workingDir = "/");
  // Maps the drives afresh, as a new start of the program would.
  void MapDrives(std::map<char, host::DriveSetting> drives, const std::string& workingDir = "/");

  FaultFileSystem fs;
  host::Drives drives;
  ErrorState error;
  Dos dos;
};

// The DOS path of a host path on drive C mapped to "/": "/tmp/x" gives "C:\tmp\x".
std::string DosPath(const std::string& hostPath);

}  // namespace merlox::testing

#endif  // MERLOX_TESTING_DOS_FIXTURE_H_
