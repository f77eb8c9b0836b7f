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
      orderFor_(std::move(orderFor)),
      pool_(jobs) {}

FilesInFlight::~FilesInFlight() {
  while (!flying_.empty()) DiscardOldest();
}

void FilesInFlight::DiscardOldest() {
  const Flying& oldest = flying_.front();
  bytesInFlight_ -= oldest.bytes;
  if (oldest.done != nullptr) --staging_;
  pool_.TakeOldest();  // the staged copy goes with it
  flying_.pop_front();
}

bool FilesInFlight::DiscardAll(int64_t number) {
  const bool any = !flying_.empty();
  while (!flying_.empty()) DiscardOldest();
  next_ = number;
  return any;
}

void FilesInFlight::HandOver(int64_t number, bool atTurn) {
  std::optional<StagedOrder> order = orderFor_(number, atTurn, bytesInFlight_);
  Flying flying{number, 0, nullptr};
  if (!order) {
    pool_.Submit([] { return StagedCopy(); });
  } else {
    flying.bytes = order->listedSize;
    bytesInFlight_ += flying.bytes;
    flying.done = std::make_unique<std::atomic<uint64_t>>(0);
    order->done = flying.done.get();
    order->unnamedOnly = !atTurn;
    ++staging_;
    pool_.Submit([fs = fs_, order = *order] { return StageCopy(fs, order); });
  }
  flying_.push_back(std::move(flying));
  next_ = number + 1;
}

void FilesInFlight::HandOverAhead() {
  // One job stages only the file at hand: nothing goes ahead of the run's thread.
  while (jobs_ > 1 && next_ <= files_ && staging_ < jobs_ && flying_.size() < kMostPlaces) {
    HandOver(next_, /*atTurn=*/false);
  }
}

StagedCopy FilesInFlight::CopyAtTurn(int64_t number, const ProgressHook& progress) {
  while (!flying_.empty() && flying_.front().number < number) DiscardOldest();
  if (!flying_.empty() && flying_.front().number != number) DiscardAll(number);
  if (flying_.empty()) HandOver(number, /*atTurn=*/true);
  HandOverAhead();
  StagedCopy staged = WaitForOldest(progress);
  // A full medium met beside other copies is not the file's result: the others took the
  // room that one file at a time would have had. Nothing else in flight, the file is
  // copied again at its turn, as one at a time copies it.
  if (jobs_ > 1 && staged.metFullMedium()) {
    staged = StagedCopy();
    DiscardAll(number);
    HandOver(number, /*atTurn=*/true);
    staged = WaitForOldest(progress);
  }
  return staged;
}

StagedCopy FilesInFlight::WaitForOldest(const ProgressHook& progress) {
  const Flying& mine = flying_.front();
  while (!pool_.WaitOldest(kProgressStep)) {
    if (progress && mine.done != nullptr) progress(mine.done->load(), mine.bytes);
  }
  bytesInFlight_ -= mine.bytes;
  if (mine.done != nullptr) --staging_;
  flying_.pop_front();
  return pool_.TakeOldest();
}

}  // namespace merlox
