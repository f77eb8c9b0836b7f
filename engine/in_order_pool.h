#ifndef MERLOX_ENGINE_IN_ORDER_POOL_H_
#define MERLOX_ENGINE_IN_ORDER_POOL_H_

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "host/thread_start.h"

namespace merlox {

// A fixed set of worker threads for the copy run: the run's thread hands over jobs (the
// work of one file that touches nothing but the file system) and takes their results back
// in the order it handed them over, whatever order the workers finish them in. Nothing is
// shared with the workers but the jobs and their results, and those only under the pool's
// lock. With one worker, the jobs run one at a time in their order: the same path as with
// many, not a second one.
//
// A worker with nothing to do sleeps until a job is handed over, and the run's thread
// sleeps until the oldest result is done: nobody spins. A job handed over wakes one
// sleeping worker, where one sleeps (a batch of jobs wakes one, which wakes the next); a
// finished job wakes the run's thread only when it is the oldest.
//
// A job must not throw, and must not touch the screen, the log, the error state or
// anything else of the run's thread: it gives back a value. `Result` is moved, so a
// result that owns something (an open unnamed file) releases it in its destructor when
// the run discards it.
template <typename Result>
class InOrderPool {
 public:
  using Job = std::function<Result()>;

  // The workers start as every thread of the program does (host::StartThread): signals
  // are for the run's thread alone. REQUIRES: workers >= 1.
  explicit InOrderPool(int workers) {
    threads_.reserve(static_cast<size_t>(workers));
    for (int i = 0; i < workers; ++i) threads_.push_back(host::StartThread([this] { Work(); }));
  }
  // Finishes every job handed over and not dropped (a job is never abandoned half done),
  // discards the results not taken back, and joins the workers.
  ~InOrderPool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closing_ = true;
    }
    jobReady_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  InOrderPool(const InOrderPool&) = delete;
  InOrderPool& operator=(const InOrderPool&) = delete;

  // Hands over one job; it runs as soon as a worker is free. Without `wake` no sleeping
  // worker is woken for it until Wake(): a batch of jobs costs one wake-up.
  void Submit(Job job, bool wake = true) {
    bool sleeper = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      slots_.emplace_back();
      queue_.push_back({firstTicket_ + slots_.size() - 1, std::move(job)});
      sleeper = sleeping_ > 0;
    }
    if (wake && sleeper) jobReady_.notify_one();
  }
  // Wakes a sleeping worker for the jobs handed over without waking one; each worker that
  // takes a job and leaves more behind wakes the next, so the caller pays one wake-up for
  // a whole batch.
  void Wake() {
    bool wake = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      wake = sleeping_ > 0 && !queue_.empty();
    }
    if (wake) jobReady_.notify_one();
  }

  // Jobs handed over whose results have not been taken back.
  size_t InFlight() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return slots_.size();
  }

  // Waits at most `timeout` for the oldest job in flight; whether it is done.
  // REQUIRES: InFlight() > 0.
  bool WaitOldest(std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return resultReady_.wait_for(lock, timeout, [this] { return slots_.front().has_value(); });
  }

  // The result of the oldest job in flight, waiting until it is done.
  // REQUIRES: InFlight() > 0.
  Result TakeOldest() {
    std::unique_lock<std::mutex> lock(mutex_);
    resultReady_.wait(lock, [this] { return slots_.front().has_value(); });
    Result result = std::move(*slots_.front());
    slots_.pop_front();
    ++firstTicket_;
    return result;
  }

  // Drops every job handed over that no worker has begun: each gives back Result() at
  // once, in its place. The jobs begun run to their end.
  void DropQueued() {
    bool oldestDone = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (Queued& queued : queue_) {
        slots_[static_cast<size_t>(queued.ticket - firstTicket_)].emplace();
      }
      queue_.clear();
      oldestDone = !slots_.empty() && slots_.front().has_value();
    }
    if (oldestDone) resultReady_.notify_all();
  }

 private:
  struct Queued {
    uint64_t ticket;
    Job job;
  };

  void Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
      if (queue_.empty() && !closing_) {
        ++sleeping_;
        jobReady_.wait(lock, [this] { return closing_ || !queue_.empty(); });
        --sleeping_;
      }
      if (queue_.empty()) return;  // closing, and nothing is left to run
      Queued next = std::move(queue_.front());
      queue_.pop_front();
      const bool more = !queue_.empty() && sleeping_ > 0;
      lock.unlock();
      if (more) jobReady_.notify_one();
      Result result = next.job();
      next.job = nullptr;  // what the job holds goes before the lock is taken again
      lock.lock();
      // Tickets below firstTicket_ have been taken back, so this one's slot is still here.
      slots_[static_cast<size_t>(next.ticket - firstTicket_)] = std::move(result);
      if (next.ticket == firstTicket_) resultReady_.notify_all();
    }
  }

  mutable std::mutex mutex_;
  std::condition_variable jobReady_;
  mutable std::condition_variable resultReady_;
  // Jobs not yet taken by a worker, oldest first.
  std::deque<Queued> queue_;
  // One slot per job in flight, oldest first; filled when its job is done.
  std::deque<std::optional<Result>> slots_;
  uint64_t firstTicket_ = 0;  // the ticket of slots_.front()
  int sleeping_ = 0;          // workers waiting for a job
  bool closing_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace merlox

#endif  // MERLOX_ENGINE_IN_ORDER_POOL_H_
