#ifndef MERLOX_HOST_LOG_FILE_H_
#define MERLOX_HOST_LOG_FILE_H_

#include <string>

#include "host/file_system.h"

namespace merlox::host {

// A text file that the program appends lines to, over the host file system (so tests can
// make its writes fail): opened for writing at its end, created when it is missing (read
// and write for everyone, under the umask). The owner closes it; the destructor closes it
// on every way out of the run.
class AppendFile {
 public:
  explicit AppendFile(FileSystem& fs) : fs_(fs) {}
  ~AppendFile() { Close(); }
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // Opens (or creates) the file at a host path. Returns 0 or the errno value.
  // REQUIRES: not open.
  int Open(const std::string& hostPath);
  // Appends every byte. Returns 0, the errno value of a failed write, or ENOSPC when the
  // device stored fewer bytes than it was handed. REQUIRES: open.
  int Append(const std::string& bytes);
  // Closes the file when it is open; returns 0 or the errno value of the close.
  int Close();
  bool isOpen() const { return fd_ >= 0; }

 private:
  FileSystem& fs_;
  int fd_ = -1;
};

}  // namespace merlox::host

#endif  // MERLOX_HOST_LOG_FILE_H_
