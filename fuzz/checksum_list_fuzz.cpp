// A checksum list of any bytes: every path read stays inside the list's directory, and a
// list written from what was read reads back as the same entries and the same other lines,
// and writes the same bytes again.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "dos/checksum_list.h"

namespace {

// A path inside the list's directory, each name neither empty nor "." nor "..".
bool Inside(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return false;
  size_t start = 0;
  while (true) {
    const size_t end = path.find('/', start);
    const std::string name = path.substr(start, end == std::string::npos ? end : end - start);
    if (name.empty() || name == "." || name == "..") return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

std::map<std::string, std::string> EntriesOf(const merlox::ParsedChecksumList& read) {
  std::map<std::string, std::string> entries;
  for (const merlox::ChecksumEntry& entry : read.entries) entries[entry.path] = entry.hex;
  return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const merlox::ParsedChecksumList read = merlox::ParseChecksumList(bytes);
  int last = 0;
  for (const merlox::ChecksumEntry& entry : read.entries) {
    if (!Inside(entry.path) || entry.hex.size() != 64 || entry.line <= last) __builtin_trap();
    last = entry.line;
  }
  const std::string written = merlox::ChecksumList(read).Bytes();
  const merlox::ParsedChecksumList again = merlox::ParseChecksumList(written);
  if (EntriesOf(again) != EntriesOf(read) || again.unread != read.unread ||
      again.malformed.size() != read.malformed.size()) {
    __builtin_trap();
  }
  if (merlox::ChecksumList(again).Bytes() != written) __builtin_trap();
  return 0;
}
