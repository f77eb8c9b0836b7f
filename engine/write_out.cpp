/*
 * Every path here goes through WriteOut, which leaves the device alone when nothing was written
 * since the last write-out. The callers differ in how they tell a refusal: at once with log line
 * and box, held in refused_ until the summary is logged, or without a box when a signal ends the
 * program.
 */
#include "engine/write_out.h"

#include "dos/write_out.h"
#include "screen/long_step.h"

namespace merlox {
namespace {

const char kDeviceFault[] = "Device fault - ";

}  // namespace

// The callback armed for signals captures this, so it must not outlive the object.
DeviceWriteOut::~DeviceWriteOut() { ForgetWriteOutBeforeSignalEnd(services_.dos); }

void DeviceWriteOut::ArmForSignals() {
  WriteOutAtSignal(services_.dos, destinationDir_, kDeviceFault + destinationDir_,
                   [this] { BeforeSignalEnd(); });
}

void DeviceWriteOut::BeforeSignalEnd() {
  if (beforeSignal_) beforeSignal_();
  if (WriteOut()) return;
  // No box: the program ends as soon as this returns.
  services_.log.LogWriteOutFailed();
  ReportWriteOutFailedAtSignal(services_.dos);
}

bool DeviceWriteOut::WriteOut() {
  if (!WrittenSinceWriteOut(services_.dos)) return true;
  ShowBeforeLongStep(*services_.dialogs.console);
  const bool done = WriteOutToDevice(services_.dos, destinationDir_,
                                     progress_.WriteOutPass(BytesStillToWrite));
  // Cleared on a refusal too, before any caller reports it.
  progress_.Clear();
  return done;
}

bool DeviceWriteOut::BeforeDiskChange() {
  if (WriteOut()) return true;
  Report();
  return false;
}

void DeviceWriteOut::ReportAfterSummary() {
  if (!refused_) return;
  // Reset first, so a second call reports nothing.
  refused_ = false;
  Report();
}

void DeviceWriteOut::AtEarlyEnd() {
  if (!WriteOut()) Report();
}

void DeviceWriteOut::Report() {
  MarkNotDone(services_.dialogs);
  // The run ends after this either way: an abandoned printer changes nothing.
  services_.log.LogWriteOutFailed();
  bool abortFlag = false;
  MessageBox(services_.dialogs, kDeviceFault + destinationDir_, abortFlag);
}

}  // namespace merlox
