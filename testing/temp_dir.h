#ifndef MERLOX_TESTING_TEMP_DIR_H_
#define MERLOX_TESTING_TEMP_DIR_H_

#include <cstdint>
#include <functional>
#include <string>

namespace merlox::testing {

// A fresh directory under /tmp, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + relative
  std::string Path(const std::string& relative) const;

 private:
  std::string path_;
};

// Writes `content` to `path` (creating or replacing it).
void WriteFile(const std::string& path, const std::string& content);
// The whole content of `path`; "<missing>" when it cannot be read.
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);
// The inode number of the entry `path` (a link itself, not what it leads to); 0 when there
// is none.
uint64_t InodeOf(const std::string& path);
void MakeDir(const std::string& path);
// Makes a directory and every directory above it that is missing.
void MakeDirs(const std::string& path);
// Writes `content` to `path` as WriteFile does, making the directories above it first.
void PutFile(const std::string& path, const std::string& content);
// Sets the modification time of `path`.
void SetMtime(const std::string& path, int64_t sec, int64_t nsec = 0);
// The entries of a directory, sorted, "." and ".." left out, joined by spaces.
std::string ListDir(const std::string& path);
// How many entries a directory holds whose names do not begin with a dot.
size_t VisibleEntries(const std::string& path);
// `size` bytes drawn from `seed`: they differ from seed to seed and from place to place,
// so that a copy that is short, shifted or mixed up with another is never equal to its
// source.
std::string SeededBytes(size_t size, uint32_t seed);
// Seconds since the epoch of a local date and time, so that cases hold in any time zone.
int64_t LocalSeconds(int year, int month, int day, int hour, int minute, int second = 0);
// Everything that can be read from a descriptor now (a FIFO's reader opened without
// blocking: what it has been given so far).
std::string Drain(int fd);
// Runs a shell command; returns its exit status.
int Shell(const std::string& command);
// Runs a shell command; returns what it wrote to its standard output.
std::string ShellOutput(const std::string& command);
// Starts a shell command in a child process and returns at once with the child's pid
// (-1 when it cannot be started); the caller waits for it.
int StartShell(const std::string& command);
// Waits until `condition` holds, looking again every few milliseconds; false when it
// still does not after `seconds`.
bool WaitUntil(const std::function<bool()>& condition, double seconds = 10);

// True when the tests run as root (mounts are possible, permission bits are ignored).
bool IsRoot();

// A small file system mounted for the test's life: tmpfs of `size` ("300k"), read-only
// when asked. Needs root; mounted() is false otherwise.
class ScratchMount {
 public:
  explicit ScratchMount(const std::string& size, bool readOnly = false);
  ~ScratchMount();
  bool mounted() const { return mounted_; }
  const std::string& path() const { return dir_.path(); }
  // Turns the mounted file system read-only (after the test filled it).
  bool MakeReadOnly();

 private:
  TempDir dir_;
  bool mounted_ = false;
};

// Runs `body` in a child process as the unprivileged user nobody and returns what the
// child wrote to its result string (or "<failed>" when it could not be run). Directories
// the child uses must be open to others. Needs root.
std::string RunAsNobody(const std::function<std::string()>& body);

}  // namespace merlox::testing

#endif  // MERLOX_TESTING_TEMP_DIR_H_
