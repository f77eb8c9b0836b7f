#ifndef MERLOX_ENGINE_OVERLAPPED_SHA256_H_
#define MERLOX_ENGINE_OVERLAPPED_SHA256_H_

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>

#include "host/sha256.h"

namespace merlox {

// The SHA-256 of a stream of blocks, computed on a thread of its own while its owner reads
// the next block into a second buffer: a verification that hashes the copy it reads back
// then pays for the hash only where hashing a block takes longer than reading one.
//
// The owner reads each block into Buffer() and hands it over with Add(); the buffer is
// the hasher's until the block after it is handed over, so that a block being hashed is
// never read into. The blocks are hashed in the order they are handed over, one at a
// time. One thread owns the object and calls every member; its own thread, started by
// host::StartThread at the first Add, only hashes, and is joined by the destructor. A
// stream left unfinished (a comparison that stopped at a difference, a read that failed,
// an end of the run) is forgotten by the next Reset.
class OverlappedSha256 {
 public:
  OverlappedSha256() = default;
  ~OverlappedSha256();
  OverlappedSha256(const OverlappedSha256&) = delete;
  OverlappedSha256& operator=(const OverlappedSha256&) = delete;

  // Starts a new stream: a block still being hashed is waited for, and what was added
  // before is forgotten.
  void Reset();
  // A buffer of at least `size` bytes, not the one being hashed, for the next block.
  char* Buffer(size_t size);
  // Hands over the first `count` bytes of the buffer that Buffer gave last, to be hashed
  // on the hasher's thread; returns once the block before it is hashed.
  void Add(size_t count);
  // Adds `count` bytes at `data` on the calling thread, after the blocks handed over:
  // for a stream of one block, which nothing could overlap.
  void AddHere(const void* data, size_t count);
  // The digest of everything added since the last Reset, once the last block is hashed;
  // the stream is then reset.
  host::Sha256Digest Finish();

 private:
  // Waits until no block is being hashed. REQUIRES: `lock` holds mutex_.
  void WaitIdle(std::unique_lock<std::mutex>& lock);
  void Serve();

  host::Sha256 sha_;  // touched by the hasher's thread only while a block is handed over
  std::unique_ptr<char[]> buffers_[2];
  size_t sizes_[2] = {0, 0};
  int next_ = 0;  // the buffer Buffer gives

  std::mutex mutex_;
  std::condition_variable handed_;  // a block was handed over, or the object closes
  std::condition_variable hashed_;  // the block handed over is hashed
  const char* block_ = nullptr;     // the block handed over, while it is being hashed
  size_t count_ = 0;
  bool closing_ = false;
  std::thread thread_;
};

}  // namespace merlox

#endif  // MERLOX_ENGINE_OVERLAPPED_SHA256_H_
