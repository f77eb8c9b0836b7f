/*
 * Provides a background writer of numbered lines and a check for the numbers that a set of files
 * lacks. The writer thread and the test communicate through two atomics, a stop flag and the
 * count, which is also the next line's number.
 */
#include "testing/appender.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <set>
#include <sstream>

namespace merlox::testing {

Appender::Appender(std::string path) : path_(std::move(path)) {
  thread_ = std::thread([this] {
    while (!stop_) {
      const std::string line = "line " + std::to_string(written_.load()) + "\n";
      const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
      if (fd >= 0) {
        // Only a complete write advances the count; after a failed open or write the same number
        // is tried again.
        if (::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size())) {
          ++written_;
        }
        ::close(fd);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
}

int Appender::Stop() {
  stop_ = true;
  // After the join the count is final; joinable() lets the destructor call Stop() again after a
  // test did.
  if (thread_.joinable()) thread_.join();
  return written_;
}

void Appender::WaitFor(int lines) const {
  while (written_ < lines) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::string LinesInNone(int count, const std::vector<std::string>& files) {
  std::set<std::string> found;
  for (const std::string& file : files) {
    std::ifstream in(file, std::ios::binary);
    for (std::string line; std::getline(in, line);) found.insert(line);
  }
  std::string missing;
  for (int n = 0; n < count; ++n) {
    const std::string line = "line " + std::to_string(n);
    if (found.count(line) == 0) missing += (missing.empty() ? "" : ", ") + line;
  }
  return missing;
}

}  // namespace merlox::testing
