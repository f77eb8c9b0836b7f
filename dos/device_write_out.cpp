#include "dos/device_write_out.h"

#include "host/caret_notation.h"

namespace merlox {
namespace {

// The host directory of `dosDir`; false when it cannot be found.
bool HostDirectory(Dos& dos, const std::string& dosDir, std::string* hostDir) {
  host::Drives::Location where;
  if (!dos.drives->ResolveParent(dosDir, &where).ok()) return false;
  *hostDir = where.dir;
  return true;
}

}  // namespace

bool WrittenSinceWriteOut(Dos& dos) { return dos.flush != nullptr && dos.flush->Dirty(); }

bool WriteOutToDevice(Dos& dos, const std::string& dosDir, const std::function<void()>& wait) {
  if (!WrittenSinceWriteOut(dos)) return true;
  std::string hostDir;
  // A destination that cannot be found holds nothing of the run's (its copies failed
  // with "Path not found"); what else was written, the log, is not the destination's.
  if (!HostDirectory(dos, dosDir, &hostDir)) return true;
  return dos.flush->Flush(hostDir, wait) == 0;
}

bool BytesStillToWrite(uint64_t* bytes) { return host::CachedBytes(bytes); }

void WriteOutAtSignal(Dos& dos, const std::string& dosDir, const std::string& faultText,
                      std::function<void()> beforeEnd) {
  std::string hostDir;
  if (dos.flush == nullptr || !HostDirectory(dos, dosDir, &hostDir)) return;
  dos.flush->SetEndTarget(hostDir, "merlox: " + host::CaretNotation(faultText),
                          std::move(beforeEnd));
}

void ForgetWriteOutBeforeSignalEnd(Dos& dos) {
  if (dos.flush != nullptr) dos.flush->ForgetBeforeEnd();
}

void ReportWriteOutFailedAtSignal(Dos& dos) {
  if (dos.flush != nullptr) dos.flush->WriteFaultLine();
}

}  // namespace merlox
