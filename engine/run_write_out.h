#ifndef MERLOX_ENGINE_RUN_WRITE_OUT_H_
#define MERLOX_ENGINE_RUN_WRITE_OUT_H_

#include <functional>
#include <string>
#include <utility>

#include "engine/copy_services.h"
#include "engine/file_progress.h"

namespace merlox {

// What the run wrote, brought to the device of the destination before every disk change
// and at every end of the run (the completion, an early end, a signal), so that a medium
// pulled then holds every copy reported. While a write-out takes longer than
// kProgressDelayMs, the progress line says "Writing to the device" with the bytes still
// to write and the rate. A write-out that the device refuses is reported: the box
// "Device fault - <destination directory>" (a line on standard error without a terminal),
// the log line "Writing to the device failed - Device fault", and the run not done.
class RunWriteOut {
 public:
  RunWriteOut(CopyServices& services, FileProgress& progress, std::string destinationDir)
      : services_(services), progress_(progress), destinationDir_(std::move(destinationDir)) {}
  ~RunWriteOut();
  RunWriteOut(const RunWriteOut&) = delete;
  RunWriteOut& operator=(const RunWriteOut&) = delete;

  // From now on an ending signal brings what was written to the device before the program
  // ends; a refusal then is a line on standard error (and the log line when the signal
  // came during a transfer, whose write-out shows its progress line too).
  void ArmForSignals();
  // What a signal held back in the run's own flow does first, before the write-out: the
  // copies in flight finished and taken back.
  void BeforeSignalWriteOut(std::function<void()> step) { beforeSignal_ = std::move(step); }
  // What it does once the device took the write-out: what must follow the copies there
  // (the checksum list).
  void AfterSignalWriteOut(std::function<void()> step) { afterSignal_ = std::move(step); }
  // Before the disk-change box: false when the device refused, which has been reported
  // (the log line at once), after `beforeReport` when given.
  bool BeforeDiskChange(const std::function<void()>& beforeReport = {});
  // Before the completion; false when the device refused, which ReportAfterSummary
  // reports.
  bool AtCompletion() {
    refused_ = !WriteOut();
    return !refused_;
  }
  // After the log's summary: the log line and the box of a refusal at the completion.
  void ReportAfterSummary();
  // At an early end, the run unwinding: the write-out and, when refused, its report;
  // false then.
  bool AtEarlyEnd();

 private:
  bool WriteOut();
  void Report();
  // What a signal held during a transfer does once the transfer is done.
  void BeforeSignalEnd();

  CopyServices& services_;
  FileProgress& progress_;
  const std::string destinationDir_;
  bool refused_ = false;
  std::function<void()> beforeSignal_;
  std::function<void()> afterSignal_;
};

}  // namespace merlox

#endif  // MERLOX_ENGINE_RUN_WRITE_OUT_H_
