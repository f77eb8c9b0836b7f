#include "host/own_names.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <mutex>
#include <random>

namespace merlox::host {
namespace {

constexpr char kPrefix[] = ".~mx";
constexpr size_t kPrefixLength = 4;
constexpr size_t kRandomLength = 8;
constexpr size_t kBootIdLength = 32;
constexpr char kTemporaryEnd[] = ".tmp";
constexpr char kSetAsideEnd[] = ".del";
constexpr char kRecordEnd[] = ".nam";
constexpr size_t kEndLength = 4;

bool IsLowerAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); }
bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// This boot's id without its dashes; 32 zeros where the kernel does not tell it.
const std::string& BootId() {
  static const std::string id = [] {
    std::string hex;
    const int fd = ::open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      char text[64];
      ssize_t n;
      do {
        n = ::read(fd, text, sizeof text);
      } while (n < 0 && errno == EINTR);
      ::close(fd);
      for (ssize_t i = 0; i < n; ++i) {
        if (IsHexDigit(text[i])) hex += text[i];
      }
    }
    if (hex.size() != kBootIdLength) hex.assign(kBootIdLength, '0');
    return hex;
  }();
  return id;
}

// ".~mx", eight letters or digits, the process id and the boot id: what every name of the
// program's own begins with. Copies are staged on several threads at once: the generator
// is shared under a lock.
std::string Stem(unsigned serial) {
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  static std::mutex randomLock;
  static std::mt19937 random(static_cast<unsigned>(::getpid()) * 2654435761u ^
                             static_cast<unsigned>(::time(nullptr)));
  std::string name = kPrefix;
  {
    std::lock_guard<std::mutex> lock(randomLock);
    unsigned value = random() ^ serial;
    for (size_t i = 0; i < kRandomLength; ++i) {
      name += kDigits[value % 36];
      value /= 36;
      if (value == 0) value = random();
    }
  }
  return name + "." + std::to_string(::getpid()) + "." + BootId();
}

// Parses the decimal process id of `text` from `at` up to the next "."; false when there
// is none.
bool ParsePid(const std::string& text, size_t* at, int64_t* pid) {
  size_t i = *at;
  int64_t value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - *at < 10) {
    value = value * 10 + (text[i] - '0');
    ++i;
  }
  if (i == *at || i >= text.size() || text[i] != '.' || value <= 0) return false;
  *pid = value;
  *at = i + 1;
  return true;
}

}  // namespace

std::string TemporaryName(unsigned serial) { return Stem(serial) + kTemporaryEnd; }

SetAsideNames SetAsideNamesFor(unsigned serial, const std::string& name, bool record) {
  const std::string stem = Stem(serial);
  SetAsideNames names;
  names.aside = stem + kSetAsideEnd + "." + name;
  if (!record && names.aside.size() <= NAME_MAX) return names;
  names.aside = stem + kSetAsideEnd;
  names.record = stem + kRecordEnd;
  return names;
}

std::optional<OwnName> ParseOwnName(const std::string& name) {
  if (name.size() < kPrefixLength + kRandomLength + kEndLength ||
      name.compare(0, kPrefixLength, kPrefix) != 0) {
    return std::nullopt;
  }
  for (size_t i = kPrefixLength; i < kPrefixLength + kRandomLength; ++i) {
    if (!IsLowerAlnum(name[i])) return std::nullopt;
  }
  OwnName own;
  size_t at = kPrefixLength + kRandomLength;
  // The names of earlier builds: the random letters and ".tmp".
  if (name.size() == at + kEndLength && name.compare(at, kEndLength, kTemporaryEnd) == 0) {
    own.stem = name.substr(0, at);
    return own;
  }
  if (name[at] != '.') return std::nullopt;
  ++at;
  if (!ParsePid(name, &at, &own.pid)) return std::nullopt;
  if (name.size() < at + kBootIdLength + kEndLength) return std::nullopt;
  for (size_t i = at; i < at + kBootIdLength; ++i) {
    if (!IsHexDigit(name[i])) return std::nullopt;
  }
  own.bootId = name.substr(at, kBootIdLength);
  at += kBootIdLength;
  own.stem = name.substr(0, at);
  own.makerKnown = true;
  const std::string end = name.substr(at, kEndLength);
  const bool last = name.size() == at + kEndLength;
  if (end == kTemporaryEnd && last) {
    own.kind = OwnName::Kind::kTemporary;
  } else if (end == kRecordEnd && last) {
    own.kind = OwnName::Kind::kNameRecord;
  } else if (end == kSetAsideEnd && (last || (name[at + kEndLength] == '.' &&
                                              name.size() > at + kEndLength + 1))) {
    own.kind = OwnName::Kind::kSetAside;
    if (!last) own.keptName = name.substr(at + kEndLength + 1);
  } else {
    return std::nullopt;
  }
  return own;
}

bool MakerGone(const OwnName& name) {
  if (!name.makerKnown) return false;
  const std::string& boot = BootId();
  const std::string unknown(kBootIdLength, '0');
  if (name.bootId != boot && name.bootId != unknown && boot != unknown) return true;
  if (name.pid == static_cast<int64_t>(::getpid())) return false;
  if (name.pid > INT_MAX) return true;
  // A process that runs under another user answers EPERM: it still runs.
  return ::kill(static_cast<pid_t>(name.pid), 0) < 0 && errno == ESRCH;
}

}  // namespace merlox::host
