/*
 * Builds the DOS services over a fault file system and turns host paths into DOS paths.
 */
#include "testing/dos_fixture.h"

#include <utility>

namespace merlox::testing {

DosWorld::DosWorld(std::map<char, host::DriveSetting> map, const std::string& workingDir)
    : drives(&fs, std::move(map), workingDir), dos{&fs, &drives, &error} {}

void DosWorld::MapDrives(std::map<char, host::DriveSetting> map, const std::string& workingDir) {
  // Assigned in place, so the pointer given to dos at construction still reaches the drives.
  drives = host::Drives(&fs, std::move(map), workingDir);
  dos.memory = RunMemory();
}

std::string DosPath(const std::string& hostPath) {
  std::string dos = "C:";
  for (char c : hostPath) dos += c == '/' ? '\\' : c;
  return dos;
}

}  // namespace merlox::testing
