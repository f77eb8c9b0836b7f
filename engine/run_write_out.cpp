/*
 * The disk change, the completion, an early end and a signal all go through WriteOut, which
 * returns at once when nothing was written since the last one. They differ in how a refusal is
 * told: at once with the box, held in refused_ until ReportAfterSummary, or as a line when a
 * signal ends the program.
 */
#include "engine/run_write_out.h"

#include "dos/device_write_out.h"
#include "screen/long_step.h"

namespace merlox {
namespace {

const char kDeviceFault[] = "Device fault - ";

}  // namespace

RunWriteOut::~RunWriteOut() { ForgetWriteOutBeforeSignalEnd(services_.dos); }

void RunWriteOut::ArmForSignals() {
  // The callback holds `this`, which is why the destructor takes it back.
  WriteOutAtSignal(services_.dos, destinationDir_, kDeviceFault + destinationDir_,
                   [this] { BeforeSignalEnd(); });
}

void RunWriteOut::BeforeSignalEnd() {
  if (beforeSignal_) beforeSignal_();
  // True also when there was nothing to write, so afterSignal_ runs then too.
  if (WriteOut()) {
    if (afterSignal_) afterSignal_();
    return;
  }
  // No box: the program ends as soon as this returns.
  services_.log.LogWriteOutFailed();
  ReportWriteOutFailedAtSignal(services_.dos);
}

bool RunWriteOut::WriteOut() {
  if (!WrittenSinceWriteOut(services_.dos)) return true;
  ShowBeforeLongStep(*services_.dialogs.console);
  const bool done = WriteOutToDevice(services_.dos, destinationDir_,
                                     progress_.WriteOutPass(BytesStillToWrite));
  progress_.Clear();
  return done;
}

bool RunWriteOut::BeforeDiskChange(const std::function<void()>& beforeReport) {
  if (WriteOut()) return true;
  if (beforeReport) beforeReport();
  Report();
  return false;
}

void RunWriteOut::ReportAfterSummary() {
  if (!refused_) return;
  // Cleared first, so one refusal is reported once.
  refused_ = false;
  Report();
}

bool RunWriteOut::AtEarlyEnd() {
  if (WriteOut()) return true;
  Report();
  return false;
}

void RunWriteOut::Report() {
  MarkNotDone(services_.dialogs);
  // The run ends after this either way: an abandoned printer changes nothing.
  services_.log.LogWriteOutFailed();
  bool abortFlag = false;
  MessageBox(services_.dialogs, kDeviceFault + destinationDir_, abortFlag);
}

}  // namespace merlox
