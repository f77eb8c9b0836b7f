#ifndef MERLOX_HOST_PROGRESS_LINE_H_
#define MERLOX_HOST_PROGRESS_LINE_H_

#include <memory>
#include <string>

namespace merlox::host {

// A line that tells how far a long task has got, kept at the bottom of a terminal that
// shows lines of output: each Show writes it over the last one in place (a carriage
// return, the text, blanks over what the last one left), and Clear blanks it, so that a
// line of output can take its place and the line is shown again below it. It writes no
// escape sequence, only printable ASCII, blanks and carriage returns.
class ProgressLine {
 public:
  // On descriptor `fd`, `columns` wide; 0: as wide as the terminal on `fd` is at each
  // Show (80 when it does not tell).
  explicit ProgressLine(int fd, int columns = 0) : fd_(fd), columns_(columns) {}

  // Shows `text` (printable ASCII), cut to one column less than the line's width, so
  // that the terminal never wraps it.
  void Show(const std::string& text);
  // Blanks the line shown, the cursor at its start; nothing when none is shown.
  void Clear();
  bool shown() const { return shownLength_ > 0; }

 private:
  int Width() const;

  int fd_;
  int columns_;
  size_t shownLength_ = 0;
};

// A progress line on `fd` when it is a terminal; null otherwise (a file, a pipe).
std::unique_ptr<ProgressLine> OpenProgressLine(int fd);

}  // namespace merlox::host

#endif  // MERLOX_HOST_PROGRESS_LINE_H_
