#include "host/exit_hooks.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace merlox::host {
namespace {

char cleanupPath[4096];
// Cleared while the path is being replaced, so a signal never sees half a path.
volatile sig_atomic_t cleanupValid = 0;

}  // namespace

void SetCrashCleanupPath(const char* path) {
  cleanupValid = 0;
  if (path == nullptr) return;
  const size_t length = std::strlen(path);
  if (length >= sizeof cleanupPath) return;
  std::memcpy(cleanupPath, path, length + 1);
  cleanupValid = 1;
}

void RunCrashCleanup() {
  if (cleanupValid) {
    cleanupValid = 0;
    ::unlink(cleanupPath);
  }
}

}  // namespace merlox::host
