#ifndef MERLOX_ENGINE_FILES_IN_FLIGHT_H_
#define MERLOX_ENGINE_FILES_IN_FLIGHT_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "dos/copy_file.h"
#include "engine/in_order_pool.h"

namespace merlox {

// The copies of the copy run that are in flight: the bytes of the file at hand and of up to
// `jobs` - 1 files after it are moved by a pool of workers (StageCopy, through the file
// system alone) while the run's thread takes each file through its tests, draws, logs and
// asks, in the listing's order. A copy is only staged: it gets its name when the run's
// thread reaches its file and its tests pass (CopyFile), so that a file skipped or
// a run ended leaves the disk as a run one file at a time does. With one job there is no
// pool: nothing goes ahead, and CopyFile makes each copy on the run's thread at its turn.
//
// Files are told by their number in the run (1 for the first). Only the run's thread
// calls it.
class FilesInFlight {
 public:
  // The order of file `number` for a worker; nothing when that file's copy is not to be
  // staged (CopyFile then makes the whole copy at its turn). `atTurn`: the run's thread
  // has reached the file and is waiting for it; otherwise it goes ahead, after the copies
  // of `bytesAhead` bytes in flight before it.
  using OrderFor =
      std::function<std::optional<StagedOrder>(int64_t number, bool atTurn, uint64_t bytesAhead)>;

  // REQUIRES: jobs >= 1; `files` the number of files of the run.
  FilesInFlight(host::FileSystem* fs, int jobs, int64_t files, OrderFor orderFor);
  // Stops every copy in flight and discards them (DiscardAll).
  ~FilesInFlight();
  FilesInFlight(const FilesInFlight&) = delete;
  FilesInFlight& operator=(const FilesInFlight&) = delete;

  // The staged copy of file `number`, once its worker is done, telling `progress` about
  // it meanwhile about every 100 ms. Copies in flight of earlier files (skipped since)
  // are discarded first; later files are handed over as far as the jobs go. A copy that
  // met a full medium (ENOSPC, EDQUOT) while others could be in flight is no result: every
  // copy in flight is discarded and the file copied again at its turn with nothing else
  // in flight, so that it meets the medium as one file at a time would.
  StagedCopy CopyAtTurn(int64_t number, const ProgressHook& progress);
  // Discards every copy in flight; true when there was one. The ones not begun are
  // dropped, the ones begun stop at their next chunk: an end of the file loop, or a
  // measurement with none in flight, does not wait for copies that are given up. The
  // files from `number` on are handed over again as their turn comes.
  bool DiscardAll(int64_t number);
  int jobs() const { return jobs_; }
  // How many copies in flight move bytes.
  int staging() const { return staging_; }

 private:
  struct Flying {
    int64_t number;
    uint64_t bytes;  // what it takes on the disk, as far as the run knows; 0 for none
    std::unique_ptr<StageTrack> track;  // null for a file that no worker copies
  };

  void HandOver(int64_t number, bool atTurn);
  // The staged copy of the oldest file in flight, once its worker is done.
  StagedCopy WaitForOldest(const ProgressHook& progress);
  // Hands over the files after the last one handed over, as far as the jobs go, and
  // wakes the workers for them. `atTurnHandedOver`: the file at hand has just been.
  void HandOverAhead(bool atTurnHandedOver);
  void DiscardOldest();

  host::FileSystem* fs_;
  const int jobs_;
  const int64_t files_;
  OrderFor orderFor_;
  std::deque<Flying> flying_;  // in the pool's order
  int64_t next_ = 1;           // the first file not handed over
  int staging_ = 0;            // the copies in flight that move bytes
  uint64_t bytesInFlight_ = 0;
  std::optional<InOrderPool<StagedCopy>> pool_;  // none for one job
};

}  // namespace merlox

#endif  // MERLOX_ENGINE_FILES_IN_FLIGHT_H_
