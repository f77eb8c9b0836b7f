#include "host/printer.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace merlox::host {
namespace {

// The character-device major number of USB printers (usblp).
constexpr unsigned kUsbPrinterMajor = 180;

bool ValidPort(int port) { return port >= 1 && port <= 3; }

// One byte written without letting a FIFO whose reader went away raise SIGPIPE: the
// signal is held for the write and a pending one taken back before it is let go.
ssize_t WriteHoldingSigpipe(int fd, uint8_t ch) {
  sigset_t pipe, old;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  sigset_t pending;
  sigemptyset(&pending);
  ::sigpending(&pending);
  const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
  ::pthread_sigmask(SIG_BLOCK, &pipe, &old);
  ssize_t n;
  do {
    n = ::write(fd, &ch, 1);
  } while (n < 0 && errno == EINTR);
  const int saved = errno;
  if (n < 0 && saved == EPIPE && !alreadyPending) {
    const timespec zero{0, 0};
    while (::sigtimedwait(&pipe, nullptr, &zero) < 0 && errno == EINTR) {
    }
  }
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = saved;
  return n;
}

}  // namespace

std::array<std::string, 3> PrinterPathsFromEnvironment() {
  std::array<std::string, 3> paths;
  for (int i = 0; i < 3; ++i) {
    const std::string name = "MERLOX_LPT" + std::to_string(i + 1);
    const char* value = std::getenv(name.c_str());
    paths[i] = (value != nullptr && *value != '\0') ? value : "/dev/lp" + std::to_string(i);
  }
  return paths;
}

int PcPrinterStatus(int lpStatus, bool usb) {
  int status = (lpStatus & 0xF8) ^ 0x48;
  if (usb) status |= kPrinterNotBusy;
  return status & 0xFF;
}

HostPrinters::HostPrinters(const std::array<std::string, 3>& paths) : paths_(paths) {}

HostPrinters::~HostPrinters() {
  for (int port = 1; port <= 3; ++port) Drop(port);
}

int HostPrinters::Target(int port) {
  int& fd = fds_[port - 1];
  if (fd >= 0) return fd;
  // No O_CREAT: a printer that is not there is never made into a file.
  do {
    fd = ::open(paths_[port - 1].c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    Drop(port);
    return -1;
  }
  return fd;
}

void HostPrinters::Drop(int port) {
  int& fd = fds_[port - 1];
  if (fd >= 0) ::close(fd);
  fd = -1;
}

int HostPrinters::Status(int port) {
  if (!ValidPort(port)) return kPrinterUnreachable;
  const int fd = Target(port);
  if (fd < 0) return kPrinterUnreachable;
  struct stat st;
  int lpStatus = 0;
  if (::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && ::ioctl(fd, LPGETSTATUS, &lpStatus) == 0) {
    return PcPrinterStatus(lpStatus, major(st.st_rdev) == kUsbPrinterMajor);
  }
  return kPrinterSelected | kPrinterNotBusy;
}

bool HostPrinters::Send(int port, uint8_t ch) {
  if (!ValidPort(port)) return false;
  const int fd = Target(port);
  if (fd < 0) return false;
  if (WriteHoldingSigpipe(fd, ch) == 1) return true;
  // A full FIFO or a busy device may take the character later on the same descriptor;
  // anything else (the reader gone, the device unplugged) is opened afresh next time.
  if (errno != EAGAIN && errno != EWOULDBLOCK) Drop(port);
  return false;
}

}  // namespace merlox::host
