/*
 * Sends the text in attempts, counting the characters taken so far, so that each attempt after a
 * message box starts at the first character still unsent.
 */
#include "dialogs/printer_output.h"

#include "dos/printer_port.h"

namespace merlox {

void PrintWithRetry(Dialogs& dialogs, host::Printers& printers, int printerNumber,
                    const std::string& text, bool& abortFlag, bool lineEnd) {
  abortFlag = false;
  const std::string whole = lineEnd ? text + "\r\n" : text;
  size_t delivered = 0;
  for (;;) {
    int sent = -1;
    PrinterSend(printers, printerNumber, whole.substr(delivered), sent);
    if (sent < 0) return;
    delivered += static_cast<size_t>(sent);
    // True here makes the box offer Esc; the box replaces it with the answer.
    abortFlag = true;
    MessageBox(dialogs, kPrinterNotReady, abortFlag);
    if (abortFlag) return;
  }
}

}  // namespace merlox
