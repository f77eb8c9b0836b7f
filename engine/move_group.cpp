#include "engine/move_group.h"

#include <utility>

#include "dos/device_write_out.h"
#include "engine/verify_move.h"
#include "host/signal_policy.h"
#include "screen/long_step.h"

namespace merlox {

MoveGroup::MoveGroup(CopyServices& services, FileProgress& progress, std::string destinationDir)
    : services_(services), progress_(progress), destinationDir_(std::move(destinationDir)) {
  // Dialogs can reach held_ as well, so a release that bypasses End still resets the group.
  held_.afterRelease = [this] { Reset(); };
  services_.dialogs.held = &held_;
}

MoveGroup::~MoveGroup() { services_.dialogs.held = nullptr; }

bool MoveGroup::Takes() const {
  const OptionSettings& options = services_.options;
  return (options.moveFiles || options.quickMove || options.verifyCopies) &&
         !options.printerLog && !options.stopOnVerifyFail && services_.dos.flush != nullptr;
}

void MoveGroup::Open() {
  if (open_) return;
  open_ = true;
  began_ = services_.dialogs.console->clock->Now();
  signals_.emplace(host::HeldSignals::kSecondEndsAtOnce);
  held_.Add([this] { Flush(); });
}

void MoveGroup::Take(uint64_t bytes) {
  Open();
  ++files_;
  bytes_ += bytes;
}

void MoveGroup::TakeRename() { Open(); }

void MoveGroup::Defer(PendingDeletion pending) {
  held_.Add([this, pending = std::move(pending)] { Finish(pending); });
}

void MoveGroup::EndIfDue() {
  if (!open_) return;
  if (files_ >= kMostFiles || bytes_ >= kMostBytes || host::EndingSignalNoted() ||
      services_.dialogs.console->clock->Now() - began_ >= kLongestMs) {
    End();
  }
}

void MoveGroup::Flush() {
  ShowBeforeLongStep(*services_.dialogs.console);
  // Every copy of the group was written out before its name: one flush of the file
  // system brings the names to the device (one per path written would cost a flush of
  // the device's cache per file).
  onDevice_ = WriteOutToDevice(services_.dos, destinationDir_,
                               progress_.WriteOutPass(BytesStillToWrite));
  progress_.Clear();
  if (*onDevice_) return;
  // No box: the group ends at a box, after a file or at the end, where one would stand
  // apart from what it is about; the end of the run tells it once.
  ReportNotDone(services_.dialogs, "Device fault - " + destinationDir_);
  services_.log.EndRunIfAbandoned(services_.log.LogGroupWriteOutFailed());
}

void MoveGroup::Finish(const PendingDeletion& pending) {
  // What failed before the group ended stays for its caller.
  KeptError kept(*services_.dos.error);
  FinishPendingDeletion(services_, pending, onDevice_.value_or(false));
}

void MoveGroup::Reset() {
  open_ = false;
  files_ = 0;
  bytes_ = 0;
  onDevice_.reset();
  // A signal held meanwhile acts now, with every deletion of the group done.
  signals_.reset();
}

}  // namespace merlox
