/*
 * Appends bytes through FileSystem and reports each outcome as an errno value.
 */
#include "host/log_file.h"

#include <fcntl.h>

#include <cerrno>

namespace merlox::host {

int AppendFile::Open(const std::string& hostPath) {
  return fs_.Open(hostPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666, &fd_);
}

int AppendFile::Append(const std::string& bytes) {
  size_t done = 0;
  const int err = fs_.Write(fd_, bytes.data(), bytes.size(), &done);
  if (err != 0) return err;
  return done < bytes.size() ? ENOSPC : 0;
}

int AppendFile::Close() {
  if (fd_ < 0) return 0;
  const int err = fs_.Close(fd_);
  // Cleared even when the close fails, so the destructor's Close does not close the same number
  // twice.
  fd_ = -1;
  return err;
}

}  // namespace merlox::host
