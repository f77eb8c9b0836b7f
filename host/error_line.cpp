/*
 * Joins prefix, text and line end into one string before writing, so a message normally goes out
 * in one write.
 */
#include "host/error_line.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "host/caret_notation.h"

namespace merlox::host {

void WriteErrorLine(int fd, const std::string& text) {
  struct termios mode;
  // ONLCR acts only under OPOST, so either one cleared needs the CR.
  const bool rawOutput = ::tcgetattr(fd, &mode) == 0 &&
                         ((mode.c_oflag & OPOST) == 0 || (mode.c_oflag & ONLCR) == 0);
  WriteAll(fd, "merlox: " + CaretNotation(text) + (rawOutput ? "\r\n" : "\n"));
}

void WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (!(n < 0 && errno == EINTR)) {
      // A write of 0 bytes also stops here, so the loop cannot spin.
      return;
    }
  }
}

}  // namespace merlox::host
