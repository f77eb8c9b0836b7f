/*
 * Redraws one terminal line in place, remembering only the length last written: Show blanks what a
 * longer text left, and Clear blanks that length and zeroes it, so a second Clear writes nothing.
 */
#include "host/progress_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include "host/error_line.h"

namespace merlox::host {

int ProgressLine::Width() const {
  if (columns_ > 0) return columns_;
  struct winsize size {};
  if (::ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

void ProgressLine::Show(const std::string& text) {
  const size_t width = static_cast<size_t>(Width() > 1 ? Width() - 1 : 1);
  const std::string line = text.substr(0, width);
  std::string bytes = "\r" + line;
  // After "Checking 1" (10 characters), "Ch 2" needs 6 blanks; writing it again leaves the cursor
  // right behind the text.
  if (shownLength_ > line.size()) {
    bytes.append(shownLength_ - line.size(), ' ');
    bytes.append("\r" + line);
  }
  WriteAll(fd_, bytes);
  shownLength_ = line.size();
}

void ProgressLine::Clear() {
  if (shownLength_ == 0) return;
  WriteAll(fd_, "\r" + std::string(shownLength_, ' ') + "\r");
  shownLength_ = 0;
}

std::unique_ptr<ProgressLine> OpenProgressLine(int fd) {
  if (::isatty(fd) == 0) return nullptr;
  return std::make_unique<ProgressLine>(fd);
}

}  // namespace merlox::host
