/*
 * Decides whether a terminal counts as monochrome by finding its compiled terminfo entry and
 * reading one number out of it. MonochromeTerminal builds the folder list from the environment,
 * ReadTerminfoEntry picks the first readable file from it, and TerminfoColours parses the bytes.
 * Missing or malformed data travels up as nullopt, and only then does the terminal's name decide.
 */
#include "host/terminfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace merlox::host {
namespace {

constexpr int kLegacyMagic = 0432;
constexpr int kExtendedMagic = 01036;
constexpr size_t kHeaderSize = 12;
constexpr int kColoursIndex = 13;  // "colors" among the standard numbers
// Compiled entries are at most 32,768 bytes; anything far larger is not one.
constexpr off_t kLargestEntry = 1 << 20;

// Reads a little-endian 16-bit word, 0 to 65535; the caller makes sure that at + 1 lies within the
// data. The casts keep bytes from 80h up from being sign-extended.
int Word(const std::string& data, size_t at) {
  return static_cast<unsigned char>(data[at]) | (static_cast<unsigned char>(data[at + 1]) << 8);
}

// The whole of a regular file, or nullopt.
std::optional<std::string> ReadRegularFile(const std::string& path) {
  // Not blocking: a FIFO in place of an entry must not hold up the start.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st = {};
  std::optional<std::string> data;
  // Checked on the open descriptor, so the result holds for the very file that is read. A
  // directory can be opened too, and is dropped here.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kLargestEntry) {
    std::string bytes;
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) {
        bytes.append(buffer, static_cast<size_t>(n));
      } else if (n == 0) {
        // Only the end of the file delivers the bytes: a read error leaves the result unset, not a
        // partial entry.
        data = std::move(bytes);
        break;
      } else if (errno != EINTR) {
        break;
      }
    }
  }
  ::close(fd);
  return data;
}

}  // namespace

std::optional<int> TerminfoColours(const std::string& entry) {
  if (entry.size() < kHeaderSize) return std::nullopt;
  const int magic = Word(entry, 0);
  if (magic != kLegacyMagic && magic != kExtendedMagic) return std::nullopt;
  const size_t numberSize = magic == kExtendedMagic ? 4 : 2;
  const int namesSize = Word(entry, 2);
  const int booleans = Word(entry, 4);
  const int numbers = Word(entry, 6);
  // Numbers start on an even offset after the names and the one-byte booleans.
  size_t at = kHeaderSize + static_cast<size_t>(namesSize) + static_cast<size_t>(booleans);
  if (at % 2) ++at;
  // The last number must end within the entry, which keeps the reads below inside it: from offset
  // 18, 15 two-byte numbers need 48 bytes.
  if (at + static_cast<size_t>(numbers) * numberSize > entry.size()) return std::nullopt;
  if (numbers <= kColoursIndex) return 0;
  at += kColoursIndex * numberSize;
  int32_t value;
  if (numberSize == 4) {
    value = static_cast<int32_t>(static_cast<uint32_t>(Word(entry, at)) |
                                 static_cast<uint32_t>(Word(entry, at + 2)) << 16);
  } else {
    // Through int16_t, so that FFFFh becomes -1 and not 65535 colours.
    value = static_cast<int16_t>(static_cast<uint16_t>(Word(entry, at)));
  }
  // -1 is a number the entry lacks, -2 one it cancels.
  return value < 0 ? 0 : static_cast<int>(value);
}

std::vector<std::string> TerminfoFolders(const char* terminfo, const char* home,
                                         const char* terminfoDirs) {
  std::vector<std::string> folders;
  if (terminfo != nullptr && *terminfo != '\0') folders.push_back(terminfo);
  if (home != nullptr && *home != '\0') folders.push_back(std::string(home) + "/.terminfo");
  if (terminfoDirs != nullptr) {
    const std::string all = terminfoDirs;
    size_t start = 0;
    // "/a::/b" gives "/a", an empty piece that is skipped, and "/b"; start is then 7, past the
    // size 6, which ends the loop.
    while (start <= all.size()) {
      size_t end = all.find(':', start);
      if (end == std::string::npos) end = all.size();
      if (end > start) folders.push_back(all.substr(start, end - start));
      start = end + 1;
    }
  }
  for (const char* d : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
    folders.push_back(d);
  }
  return folders;
}

std::optional<std::string> ReadTerminfoEntry(const std::string& term,
                                             const std::vector<std::string>& folders) {
  // The name comes from the environment: it must not lead out of the terminfo folders.
  if (term.empty() || term.find('/') != std::string::npos || term[0] == '.') return std::nullopt;
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(term[0]));
  for (const std::string& folder : folders) {
    // Both subfolders of one folder are tried before the next folder: "mx" is looked for in m/ and
    // then in 6d/.
    for (const std::string& sub : {std::string(1, term[0]), std::string(hex)}) {
      if (auto data = ReadRegularFile(folder + "/" + sub + "/" + term)) return data;
    }
  }
  return std::nullopt;
}

bool MonochromeTerminal(const char* noColor, const char* term) {
  if (noColor != nullptr && *noColor != '\0') return true;
  const std::string name = term != nullptr ? term : "";
  const std::optional<std::string> entry = ReadTerminfoEntry(
      name, TerminfoFolders(std::getenv("TERMINFO"), std::getenv("HOME"),
                            std::getenv("TERMINFO_DIRS")));
  if (entry) {
    if (std::optional<int> colours = TerminfoColours(*entry)) return *colours < 8;
  }
  // Reached without a usable entry, also for a refused name such as "a/b", which then counts as
  // having colours.
  return name.empty() || name == "dumb";
}

}  // namespace merlox::host
