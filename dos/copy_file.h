#ifndef MERLOX_DOS_COPY_FILE_H_
#define MERLOX_DOS_COPY_FILE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dos/dos.h"

namespace merlox {

// Copy stages reported by CopyFile.
constexpr int kStageNothingOpened = 0;  // buffer of 64 bytes or less (error 83)
constexpr int kStageSourceRefused = 1;  // source name refused or source not opened
constexpr int kStageSourceOpened = 2;   // copied, or failed later with the error set
// The destination's file system cannot keep a file of the source's size (EFBIG, or a
// size over its known bound, found before anything was written); error 61 is left.
constexpr int kStageTooLarge = 3;

// Whether a failed CopyFile is the file's own failure rather than the medium's: the
// source may not be read (75 before it was opened), or the destination refused its name
// (64) or its size (kStageTooLarge). Every other file can still be copied.
inline bool FileOwnFailure(int stage, int errorNumber) {
  if (stage == kStageTooLarge) return true;
  if (stage == kStageSourceRefused) return errorNumber == 75;
  return stage == kStageSourceOpened && errorNumber == 64;
}

// Told how far the work on one file has come: `done` bytes of the file's `size` (its
// size when the work began; a file that grows meanwhile can pass it). Called after each
// step of a transfer or a comparison, never before the first; an empty hook costs a test
// per step. The hook must not touch the files or the error state.
using ProgressHook = std::function<void(uint64_t done, uint64_t size)>;

// The most one step of a transfer moves: one kernel call, so a progress line moves
// on a large file.
constexpr size_t kTransferStep = 8u << 20;

// Copies one file, keeping the source's modification time. The bytes move inside the
// kernel (copy_file_range, up to kTransferStep per call) and through `buffer`, in chunks
// of its length, only where the kernel declines (or for a fixed-size volume, which counts
// what it stores). The transfer ends only at the end of the source (a step that moves 0
// bytes), never at a short read. The copy gets its final name only when complete (see
// host::StagedFile), so a failed copy leaves any existing file of the destination name as
// it was, and no partial file. Errors: 83 for a buffer of 64 bytes or less; 64 bad name,
// also a name that the destination's file system refuses; 53, 76, 75, 78 opening the
// source (75 also for a source that is no regular file when it is opened, which never
// blocks); 87 when the destination exists without owner-write permission; 67 when the
// directory takes no new entry; 61 when the disk (or fixed-size volume) fills up on
// either path, or with kStageTooLarge when the file system cannot keep a file that
// large; 70 on a write-protected medium. SIGINT and SIGTERM are held back while it runs.
// `progress`, when set, is told after each step.
void CopyFile(Dos& dos, const std::string& source, const std::string& destination,
              std::vector<char>& buffer, int& stage, const ProgressHook& progress = {});

}  // namespace merlox

#endif  // MERLOX_DOS_COPY_FILE_H_
