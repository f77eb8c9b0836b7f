#include "engine/overlapped_sha256.h"

#include "host/thread_start.h"

namespace merlox {

OverlappedSha256::~OverlappedSha256() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  handed_.notify_one();
  thread_.join();
}

void OverlappedSha256::Reset() {
  std::unique_lock<std::mutex> lock(mutex_);
  WaitIdle(lock);
  sha_.Reset();
}

char* OverlappedSha256::Buffer(size_t size) {
  // The buffer given is never the one handed over last, which may still be hashed.
  if (sizes_[next_] < size) {
    buffers_[next_].reset(new char[size]);
    sizes_[next_] = size;
  }
  return buffers_[next_].get();
}

void OverlappedSha256::Add(size_t count) {
  if (!thread_.joinable()) thread_ = host::StartThread([this] { Serve(); });
  {
    std::unique_lock<std::mutex> lock(mutex_);
    WaitIdle(lock);
    block_ = buffers_[next_].get();
    count_ = count;
  }
  handed_.notify_one();
  next_ ^= 1;
}

void OverlappedSha256::AddHere(const void* data, size_t count) {
  std::unique_lock<std::mutex> lock(mutex_);
  WaitIdle(lock);
  sha_.Update(data, count);
}

host::Sha256Digest OverlappedSha256::Finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  WaitIdle(lock);
  return sha_.Finish();
}

void OverlappedSha256::WaitIdle(std::unique_lock<std::mutex>& lock) {
  hashed_.wait(lock, [this] { return block_ == nullptr; });
}

void OverlappedSha256::Serve() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    handed_.wait(lock, [this] { return block_ != nullptr || closing_; });
    if (block_ == nullptr) return;
    const char* block = block_;
    const size_t count = count_;
    // The owner touches neither the block nor the digest until it is told: the hash runs
    // outside the lock.
    lock.unlock();
    sha_.Update(block, count);
    lock.lock();
    block_ = nullptr;
    hashed_.notify_one();
  }
}

}  // namespace merlox
