#ifndef MERLOX_TESTING_DOS_FIXTURE_H_
#define MERLOX_TESTING_DOS_FIXTURE_H_

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "host/drives.h"
#include "host/file_system.h"

namespace merlox::testing {

// The real file system with faults injected where a test asks for them: every read or
// write fails with the given errno, a status read of a path with its own, and each read
// can run a hook first. Records the size
// of every write.
class FaultyFileSystem : public host::PosixFileSystem {
 public:
  int readError = 0;
  int writeError = 0;
  std::function<void()> beforeRead;
  std::vector<size_t> writeSizes;
  int stats = 0;  // Stat calls
  std::map<std::string, int> statErrors;  // host path -> errno of every Stat of it

  int Stat(const std::string& path, host::FileStat* stat) override;
  int Read(int fd, void* buffer, size_t count, size_t* done) override;
  int Write(int fd, const void* buffer, size_t count, size_t* done) override;
};

// The DOS services over the real file system, drive C being "/" unless the test maps
// other drives; the working directory is "/".
struct DosWorld {
  explicit DosWorld(std::map<char, host::DriveSetting> drives = {{'C', {"/", {}}}},
                    const std::string& workingDir = "/");
  FaultyFileSystem fs;
  host::Drives drives;
  ErrorState error;
  Dos dos;
};

// The DOS path of a host path on drive C mapped to "/": "/tmp/x" gives "C:\tmp\x".
std::string DosPath(const std::string& hostPath);

}  // namespace merlox::testing

#endif  // MERLOX_TESTING_DOS_FIXTURE_H_
