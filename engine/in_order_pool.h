#ifndef MERLOX_ENGINE_IN_ORDER_POOL_H_
#define MERLOX_ENGINE_IN_ORDER_POOL_H_

#include <atomic>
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
  // Finishes every job handed over (a job is never abandoned half done), discards the
  // results not taken back, and joins the workers.
  ~InOrderPool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closing_.store(true, std::memory_order_relaxed);
    }
    jobReady_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  InOrderPool(const InOrderPool&) = delete;
  InOrderPool& operator=(const InOrderPool&) = delete;

  // Hands over one job; it runs as soon as a worker is free.
  void Submit(Job job) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      slots_.emplace_back();
      queue_.push_back({firstTicket_ + slots_.size() - 1, std::move(job)});
      queued_.store(queue_.size(), std::memory_order_relaxed);
      // Workers that are still looking take as many jobs without being woken.
      if (queue_.size() <= static_cast<size_t>(looking_)) return;
    }
    jobReady_.notify_one();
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
    // The work of a small file is over in microseconds: a short look again and again costs
    // less than a sleep and a wake-up. A look reads the count of finished jobs alone, so
    // that it keeps the lock from no worker; the lock is taken again when one finished.
    for (int look = 0; look < kLooks && !slots_.front().has_value();) {
      const uint64_t finished = finished_.load(std::memory_order_relaxed);
      lock.unlock();
      for (; look < kLooks && finished_.load(std::memory_order_relaxed) == finished; ++look) {
        std::this_thread::yield();
      }
      lock.lock();
    }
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

 private:
  // How often a wait looks again, yielding the processor in between, before it sleeps.
  static constexpr int kLooks = 200;

  struct Queued {
    uint64_t ticket;
    Job job;
  };

  void Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
      // The next job of a run of small files comes a moment after the last one. A look
      // reads the count of queued jobs alone, so that looking workers keep the lock from
      // nobody; the lock is taken again when a job came, which another may take first.
      // While another holds it a look goes on rather than waits for it: a waiter would
      // cost whoever releases the lock a wake-up.
      ++looking_;
      for (int look = 0; look < kLooks && !closing_ && queue_.empty();) {
        lock.unlock();
        for (; look < kLooks && ((queued_.load(std::memory_order_relaxed) == 0 &&
                                  !closing_.load(std::memory_order_relaxed)) ||
                                 !lock.try_lock());
             ++look) {
          std::this_thread::yield();
        }
        if (!lock.owns_lock()) lock.lock();
      }
      // Still under the lock: a job handed over from here on wakes this worker, and one
      // handed over before is seen by the wait's test.
      --looking_;
      jobReady_.wait(lock, [this] { return closing_ || !queue_.empty(); });
      if (queue_.empty()) return;  // closing, and nothing is left to run
      Queued next = std::move(queue_.front());
      queue_.pop_front();
      queued_.store(queue_.size(), std::memory_order_relaxed);
      lock.unlock();
      Result result = next.job();
      lock.lock();
      // Tickets below firstTicket_ have been taken back, so this one's slot is still here.
      slots_[static_cast<size_t>(next.ticket - firstTicket_)] = std::move(result);
      finished_.fetch_add(1, std::memory_order_relaxed);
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
  // Set under the lock, and read without it by the looks, which take the lock again to
  // act on what they saw: queue_.size(), the jobs finished so far, and the end.
  std::atomic<size_t> queued_{0};
  std::atomic<uint64_t> finished_{0};
  std::atomic<bool> closing_{false};
  int looking_ = 0;  // workers looking for a job before they sleep
  std::vector<std::thread> threads_;
};

}  // namespace merlox

#endif  // MERLOX_ENGINE_IN_ORDER_POOL_H_
