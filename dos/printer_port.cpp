#include "dos/printer_port.h"

namespace merlox {
namespace {

// One character handed to the printer: its status judged first, so that a printer that
// is not taking characters is given none that could be lost or printed twice.
bool HandOver(host::Printers& printers, int printerNumber, char ch) {
  if (!CharacterAccepted(printers.Status(printerNumber))) return false;
  return printers.Send(printerNumber, static_cast<uint8_t>(ch));
}

}  // namespace

bool CharacterAccepted(int status) {
  const int adjusted = (status | host::kPrinterNotBusy) & ~host::kPrinterAcknowledge & 0xFF;
  return adjusted == 0x90;
}

bool PrinterReady(host::Printers& printers, int printerNumber) {
  return HandOver(printers, printerNumber, ' ') && HandOver(printers, printerNumber, '\b');
}

void PrinterSend(host::Printers& printers, int printerNumber, const std::string& text,
                 int& sent) {
  sent = -1;
  int accepted = 0;
  for (char ch : text) {
    if (!HandOver(printers, printerNumber, ch) && !HandOver(printers, printerNumber, ch)) {
      sent = accepted;
      return;
    }
    ++accepted;
  }
}

}  // namespace merlox
