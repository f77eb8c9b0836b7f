#ifndef MERLOX_DOS_DEVICE_WRITE_OUT_H_
#define MERLOX_DOS_DEVICE_WRITE_OUT_H_

#include <cstdint>
#include <functional>
#include <string>

#include "dos/dos.h"

namespace merlox {

// True when the run wrote something since its last write-out.
bool WrittenSinceWriteOut(Dos& dos);

// Brings everything the run wrote to the device of DOS directory `dosDir`, and waits for
// it, calling `wait` about every 100 ms meanwhile (it may draw). Returns true when it is
// on the device, or nothing was written, or the run has no flush, or the directory cannot
// be found (nothing was written there); false when the device refused the write-out: the
// written files may not be on the medium. Touches no error state.
bool WriteOutToDevice(Dos& dos, const std::string& dosDir, const std::function<void()>& wait);

// The bytes the kernel still holds to write to some device (Dirty and Writeback); false
// when that cannot be read.
bool BytesStillToWrite(uint64_t* bytes);

// From now on an ending signal brings what was written to the device of `dosDir` before it
// ends the program; when the device refuses, "merlox: " + `faultText` goes to standard
// error as one line. A signal that was held back during a transfer runs `beforeEnd` in
// the program's own flow instead, when the transfer is done.
void WriteOutAtSignal(Dos& dos, const std::string& dosDir, const std::string& faultText,
                      std::function<void()> beforeEnd);
// Forgets the `beforeEnd` of WriteOutAtSignal, whose owner goes; a signal still writes out.
void ForgetWriteOutBeforeSignalEnd(Dos& dos);
// The line of WriteOutAtSignal on standard error.
void ReportWriteOutFailedAtSignal(Dos& dos);

}  // namespace merlox

#endif  // MERLOX_DOS_DEVICE_WRITE_OUT_H_
