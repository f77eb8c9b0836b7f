#include "engine/files_in_flight.h"

#include <chrono>
#include <utility>

#include "host/signal_policy.h"

namespace merlox {
namespace {

// How often the progress line is told about the file the run waits for.
constexpr std::chrono::milliseconds kProgressStep{100};
// Files that need no worker (skipped at their turn, or copied by the run's thread) still
// hold their place in the pool's order; at most this many stand in flight at once.
constexpr size_t kMostPlaces = 64;

}  // namespace

FilesInFlight::FilesInFlight(host::FileSystem* fs, int jobs, int64_t files, OrderFor orderFor)
    : fs_(fs),
      jobs_(jobs),
      files_(files),
      orderFor_(std::move(orderFor)) {
  if (jobs > 1) pool_.emplace(jobs);
}

FilesInFlight::~FilesInFlight() { DiscardAll(0); }

void FilesInFlight::DiscardOldest() {
  const Flying& oldest = flying_.front();
  bytesInFlight_ -= oldest.bytes;
  if (oldest.track != nullptr) --staging_;
  pool_->TakeOldest();  // the staged copy goes with it
  flying_.pop_front();
}

bool FilesInFlight::DiscardAll(int64_t number) {
  const bool any = !flying_.empty();
  if (any) {
    for (const Flying& flying : flying_) {
      if (flying.track != nullptr) flying.track->stop.store(true, std::memory_order_relaxed);
    }
    pool_->DropQueued();
  }
  while (!flying_.empty()) DiscardOldest();
  next_ = number;
  return any;
}

void FilesInFlight::HandOver(int64_t number, bool atTurn) {
  std::optional<StagedOrder> order = orderFor_(number, atTurn, bytesInFlight_);
  Flying flying{number, 0, nullptr};
  if (!order) {
    pool_->Submit([] { return StagedCopy(); }, /*wake=*/false);
  } else {
    flying.bytes = order->listedSize;
    bytesInFlight_ += flying.bytes;
    flying.track = std::make_unique<StageTrack>();
    order->track = flying.track.get();
    order->unnamedOnly = !atTurn;
    ++staging_;
    pool_->Submit([fs = fs_, order = *order] { return StageCopy(fs, order); }, /*wake=*/false);
  }
  flying_.push_back(std::move(flying));
  next_ = number + 1;
}

void FilesInFlight::HandOverAhead(bool atTurnHandedOver) {
  // Copies ahead go in batches: once half of the jobs are free, they are filled up and the
  // workers woken at once, rather than one wake-up for every file taken back.
  const bool due = atTurnHandedOver || staging_ <= jobs_ / 2;
  while (due && next_ <= files_ && staging_ < jobs_ && flying_.size() < kMostPlaces) {
    HandOver(next_, /*atTurn=*/false);
  }
  pool_->Wake();
}

StagedCopy FilesInFlight::CopyAtTurn(int64_t number, const ProgressHook& progress) {
  // One job has nothing to hand over: the run's thread makes the copy itself.
  if (!pool_) return StagedCopy();
  while (!flying_.empty() && flying_.front().number < number) DiscardOldest();
  if (!flying_.empty() && flying_.front().number != number) DiscardAll(number);
  const bool atTurn = flying_.empty();
  if (atTurn) HandOver(number, /*atTurn=*/true);
  HandOverAhead(atTurn);
  StagedCopy staged = WaitForOldest(progress);
  // A full medium met beside other copies is not the file's result: the others took the
  // room that one file at a time would have had. Nothing else in flight, the file is
  // copied again at its turn, as one at a time copies it.
  if (staged.metFullMedium()) {
    staged = StagedCopy();
    DiscardAll(number);
    HandOver(number, /*atTurn=*/true);
    pool_->Wake();
    staged = WaitForOldest(progress);
  }
  return staged;
}

StagedCopy FilesInFlight::WaitForOldest(const ProgressHook& progress) {
  const Flying& mine = flying_.front();
  while (!pool_->WaitOldest(kProgressStep)) {
    if (progress && mine.track != nullptr) {
      progress(mine.track->done.load(std::memory_order_relaxed), mine.bytes);
    }
  }
  bytesInFlight_ -= mine.bytes;
  if (mine.track != nullptr) --staging_;
  flying_.pop_front();
  return pool_->TakeOldest();
}

}  // namespace merlox
