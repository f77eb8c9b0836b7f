#include "testing/dos_fixture.h"

namespace merlox::testing {

int FaultyFileSystem::Stat(const std::string& path, host::FileStat* stat) {
  ++stats;
  const auto fault = statErrors.find(path);
  if (fault != statErrors.end()) return fault->second;
  return PosixFileSystem::Stat(path, stat);
}

int FaultyFileSystem::Read(int fd, void* buffer, size_t count, size_t* done) {
  if (beforeRead) beforeRead();
  if (readError != 0) {
    *done = 0;
    return readError;
  }
  return PosixFileSystem::Read(fd, buffer, count, done);
}

int FaultyFileSystem::Write(int fd, const void* buffer, size_t count, size_t* done) {
  writeSizes.push_back(count);
  if (writeError != 0) {
    *done = 0;
    return writeError;
  }
  return PosixFileSystem::Write(fd, buffer, count, done);
}

DosWorld::DosWorld(std::map<char, host::DriveSetting> map, const std::string& workingDir)
    : drives(&fs, std::move(map), workingDir), dos{&fs, &drives, &error} {}

std::string DosPath(const std::string& hostPath) {
  std::string dos = "C:";
  for (char c : hostPath) dos += c == '/' ? '\\' : c;
  return dos;
}

}  // namespace merlox::testing
