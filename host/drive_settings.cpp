/*
 * Builds the map from drive letters to host directories out of environment variables, and finds
 * the process's working directory. DriveSettingsFromEnvironment resolves each root it is given and
 * reads its size through ParseCapacity. A bad size does not stop the reading: the drive stays,
 * without a capacity.
 */
#include "host/drive_settings.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "host/ascii.h"

namespace merlox::host {

// Stops at one character, so "/" stays as it is and "//" becomes "/".
std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string WorkingDirectory(int* error) {
  *error = 0;
  char path[PATH_MAX];
  if (::getcwd(path, sizeof path) != nullptr) return path;
  *error = errno;
  // The kernel still names a removed directory, marked as deleted.
  ssize_t length = ::readlink("/proc/self/cwd", path, sizeof path - 1);
  if (length <= 0) return "";
  // readlink writes no terminating null, so the returned length has to bound the string.
  std::string named(path, static_cast<size_t>(length));
  const std::string deleted = " (deleted)";
  if (named.size() > deleted.size() &&
      named.compare(named.size() - deleted.size(), deleted.size(), deleted) == 0) {
    named.resize(named.size() - deleted.size());
  }
  return named.empty() || named[0] != '/' ? "" : named;
}

std::optional<uint64_t> ParseCapacity(const std::string& text) {
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    uint64_t next = value * 10 + static_cast<uint64_t>(text[i] - '0');
    // Detects wrap-around: for 18446744073709551616 the last step wraps to 0, and 0 / 10 is not
    // the value before it.
    if (next / 10 != value) return std::nullopt;
    value = next;
  }
  if (i == 0) return std::nullopt;
  uint64_t unit = 1;
  if (i < text.size()) {
    switch (AsciiUpper(text[i])) {
      case 'K': unit = 1024ull; break;
      case 'M': unit = 1024ull * 1024; break;
      case 'G': unit = 1024ull * 1024 * 1024; break;
      default: return std::nullopt;
    }
    if (i + 1 != text.size()) return std::nullopt;
  }
  // No capacity of a host passes 2^63 bytes; a larger figure is a slip of the user's.
  constexpr uint64_t kLargest = 1ull << 63;
  // Dividing the limit avoids overflow in the product: with G, the largest accepted value is 2^63
  // / 2^30 = 8589934592.
  if (value > kLargest / unit) return std::nullopt;
  return value * unit;
}

std::map<char, DriveSetting> DriveSettingsFromEnvironment(std::string* refusal) {
  std::map<char, DriveSetting> drives;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::string name = std::string("MERLOX_DRIVE_") + letter;
    const char* root = std::getenv(name.c_str());
    // A variable set to an empty text counts as unset.
    if (root == nullptr || *root == 0) continue;
    DriveSetting setting;
    char resolved[PATH_MAX];
    // Symbolic links are resolved because Drives compares roots as text with the working
    // directory, which getcwd gives without links. A root that cannot be resolved, such as a
    // missing directory, is kept as written.
    setting.root = WithoutTrailingSlash(::realpath(root, resolved) ? resolved : root);
    if (const char* size = std::getenv((name + "_SIZE").c_str())) {
      setting.capacity = ParseCapacity(size);
      // Ignored, the size would leave unsized a drive that the user meant to split.
      if (!setting.capacity && refusal != nullptr && refusal->empty()) {
        *refusal = name + "_SIZE is not a size - " + size;
      }
    }
    drives[letter] = setting;
  }
  if (drives.count('C') == 0) drives['C'] = DriveSetting{"/", std::nullopt};
  return drives;
}

}  // namespace merlox::host
