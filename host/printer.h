#ifndef MERLOX_HOST_PRINTER_H_
#define MERLOX_HOST_PRINTER_H_

#include <array>
#include <cstdint>
#include <string>

namespace merlox::host {

// Bits of the PC printer status byte.
constexpr int kPrinterTimeOut = 0x01;
constexpr int kPrinterIoError = 0x08;
constexpr int kPrinterSelected = 0x10;
constexpr int kPrinterOutOfPaper = 0x20;
constexpr int kPrinterAcknowledge = 0x40;
constexpr int kPrinterNotBusy = 0x80;
// What a printer that cannot be reached reports: time-out and I/O error.
constexpr int kPrinterUnreachable = kPrinterTimeOut | kPrinterIoError;

// The parallel printer ports LPT1 to LPT3 (ports 1 to 3), one character at a time.
// Abstract so that tests can script a printer that stops taking characters; the real
// implementation is HostPrinters, the test double ScriptedPrinters (testing/).
class Printers {
 public:
  virtual ~Printers() = default;
  // The status byte of the port's printer in the PC form, before a character is handed
  // over. The caller judges it.
  virtual int Status(int port) = 0;
  // Hands one character to the port's printer; true when it was taken.
  virtual bool Send(int port, uint8_t ch) = 0;
};

// The host paths of LPT1 to LPT3: MERLOX_LPT1 to MERLOX_LPT3, by default /dev/lp0 to
// /dev/lp2.
std::array<std::string, 3> PrinterPathsFromEnvironment();

// The printers as host paths: a printer device, a FIFO, or an existing regular file that
// is appended to. Nothing is ever created; a path that cannot be opened is a printer that
// is not ready (status kPrinterUnreachable, no character taken), and it is tried again
// at the next call, so a printer switched on or a FIFO reader that appears later is found.
// Targets are opened without blocking: a write that would block or fails is a character
// not taken, and a target whose write failed is opened afresh next time. A parallel-port
// device reports its status through LPGETSTATUS, turned into the PC form; any other
// target that is open reports selected and not busy.
class HostPrinters : public Printers {
 public:
  explicit HostPrinters(const std::array<std::string, 3>& paths);
  ~HostPrinters() override;
  HostPrinters(const HostPrinters&) = delete;
  HostPrinters& operator=(const HostPrinters&) = delete;

  int Status(int port) override;
  bool Send(int port, uint8_t ch) override;

 private:
  // The open descriptor of the port, opening it when needed; -1 when it cannot be.
  int Target(int port);
  void Drop(int port);

  std::array<std::string, 3> paths_;
  std::array<int, 3> fds_{{-1, -1, -1}};
};

// The PC status of an LPGETSTATUS value: (s & 0xF8) ^ 0x48, acknowledge and error being
// active low on the port. A USB printer reports only bits 3 to 5, so "not busy" is set.
int PcPrinterStatus(int lpStatus, bool usb);

}  // namespace merlox::host

#endif  // MERLOX_HOST_PRINTER_H_
