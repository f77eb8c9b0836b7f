#ifndef MERLOX_TESTING_APPENDER_H_
#define MERLOX_TESTING_APPENDER_H_

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace merlox::testing {

// Another program that writes a log file while a run copies or moves it: a thread that
// appends "line <n>\n" to `path` about every 10 ms, opening it anew for each line (as a
// shell's >> does), so that a line written after the file was deleted makes it again.
class Appender {
 public:
  explicit Appender(std::string path);
  ~Appender() { Stop(); }
  Appender(const Appender&) = delete;
  Appender& operator=(const Appender&) = delete;

  // Stops the writer; returns the number of lines it wrote.
  int Stop();
  // Blocks until at least `lines` lines are written.
  void WaitFor(int lines) const;

 private:
  std::string path_;
  std::atomic<bool> stop_{false};
  std::atomic<int> written_{0};
  std::thread thread_;
};

// The lines "line 0" .. "line <count - 1>" that none of `files` holds (a missing file holds
// none), joined by ", "; "" when every line is somewhere.
std::string LinesInNone(int count, const std::vector<std::string>& files);

}  // namespace merlox::testing

#endif  // MERLOX_TESTING_APPENDER_H_
