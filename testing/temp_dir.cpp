/*
 * Gives tests real files, directories, child processes and scratch mounts through POSIX calls and
 * the shell. Helpers that set up files throw on failure, so a broken setup stops the test, while
 * those that read report it in their result, as "<missing>", 0 or an empty string. TempDir and
 * ScratchMount undo in their destructors what their constructors made.
 */
#include "testing/temp_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace merlox::testing {

TempDir::TempDir() {
  // mkdtemp replaces the X's in place, so this must be a writable array.
  char pattern[] = "/tmp/merlox-test-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // Whatever a test left (read-only files, mounts already gone) is removed.
  Shell("chmod -R u+rwx '" + path_ + "' 2>/dev/null; rm -rf '" + path_ + "'");
}

std::string TempDir::Path(const std::string& relative) const { return path_ + "/" + relative; }

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // The marker tells a file that cannot be opened from an empty one, which gives "".
  if (!in) return "<missing>";
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// lstat does not follow links, so a dangling symbolic link counts as existing.
bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

uint64_t InodeOf(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

void MakeDir(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) != 0) throw std::runtime_error("mkdir " + path);
}

void MakeDirs(const std::string& path) {
  // Starting at 1 skips the leading slash. For "/a/b" the passes make "/a", then, with slash at
  // npos, the whole "/a/b", and the loop ends.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string dir = path.substr(0, slash);
    if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
      throw std::runtime_error("mkdir " + dir);
    }
    if (slash == std::string::npos) break;
  }
}

void PutFile(const std::string& path, const std::string& content) {
  MakeDirs(path.substr(0, path.rfind('/')));
  WriteFile(path, content);
}

void SetMtime(const std::string& path, int64_t sec, int64_t nsec) {
  struct timespec times[2];
  times[0].tv_sec = sec;
  times[0].tv_nsec = nsec;
  // Slot 0 is the access time, slot 1 the modification time; both get the same value.
  times[1] = times[0];
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
    throw std::runtime_error("utimensat " + path);
  }
}

std::string ListDir(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(path.c_str())) {
    while (struct dirent* ent = ::readdir(dir)) {
      std::string name = ent->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  // readdir promises no order; sorting gives tests a fixed string to compare with.
  std::sort(names.begin(), names.end());
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : " ") + name;
  return joined;
}

size_t VisibleEntries(const std::string& path) {
  size_t count = 0;
  if (DIR* dir = ::opendir(path.c_str())) {
    while (const struct dirent* ent = ::readdir(dir)) count += ent->d_name[0] != '.';
    ::closedir(dir);
  }
  return count;
}

std::string SeededBytes(size_t size, uint32_t seed) {
  // The standard fixes this generator's sequence, so the same size and seed give the same bytes
  // again.
  std::mt19937 bits(seed);
  std::string data(size, '\0');
  for (char& c : data) c = static_cast<char>(bits());
  return data;
}

int64_t LocalSeconds(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // A negative value lets mktime work out whether daylight saving time applies at that local time.
  tm.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&tm));
}

// On a pipe this blocks until the writing ends are closed. The descriptor stays open for the
// caller.
std::string Drain(int fd) {
  std::string out;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
  return out;
}

int Shell(const std::string& command) {
  int status = std::system(command.c_str());
  // A shell ended by a signal has no exit status and gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Returns without waiting, so the caller has to reap the child; -1 means that fork failed.
int StartShell(const std::string& command) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return pid;
}

std::string ShellOutput(const std::string& command) {
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, got);
    ::pclose(pipe);
  }
  return output;
}

bool WaitUntil(const std::function<bool()>& condition, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // The condition is tested before the deadline, so it runs at least once even with zero seconds.
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

bool IsRoot() { return ::geteuid() == 0; }

ScratchMount::ScratchMount(const std::string& size, bool readOnly) {
  if (!IsRoot()) return;
  std::string options = "size=" + size;
  unsigned long flags = readOnly ? MS_RDONLY : 0;
  mounted_ = ::mount("tmpfs", dir_.path().c_str(), "tmpfs", flags, options.c_str()) == 0;
  if (mounted_) ::chmod(dir_.path().c_str(), 0777);
}

// This body runs before dir_ is destroyed, so the mount is detached first. MNT_DETACH works even
// while files on it are open.
ScratchMount::~ScratchMount() {
  if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
}

bool ScratchMount::MakeReadOnly() {
  return mounted_ && ::mount(nullptr, dir_.path().c_str(), nullptr,
                             MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

// Runs body in a forked child, so the caller keeps its own privileges, and passes the result back
// through a pipe. The child leaves by _exit, so destructors of the caller's objects do not run
// there.
std::string RunAsNobody(const std::function<std::string()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return "<failed>";
  pid_t pid = ::fork();
  if (pid < 0) return "<failed>";
  if (pid == 0) {
    ::close(fds[0]);
    // The groups go before the user id: once that is given up, the process may no longer change
    // them.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
        ::setresuid(65534, 65534, 65534) != 0) {
      ::_exit(2);
    }
    std::string result = body();
    ssize_t ignored = ::write(fds[1], result.data(), result.size());
    (void)ignored;
    ::_exit(0);
  }
  ::close(fds[1]);
  // The loop ends once no writing end is open, hence the close above. Reading before waitpid
  // matters: a child with more output than the pipe holds would otherwise block, and both would
  // wait forever.
  std::string result;
  char chunk[256];
  ssize_t got;
  while ((got = ::read(fds[0], chunk, sizeof chunk)) > 0) result.append(chunk, got);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "<failed>";
  return result;
}

}  // namespace merlox::testing
