#ifndef MERLOX_DOS_COPY_FILE_H_
#define MERLOX_DOS_COPY_FILE_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "host/dos_code.h"
#include "host/sha256.h"
#include "host/staged_file.h"

namespace merlox {

// Copy stages reported by CopyFile.
constexpr int kStageNothingOpened = 0;  // buffer of 64 bytes or less (error 83)
constexpr int kStageSourceRefused = 1;  // source name refused or source not opened
constexpr int kStageSourceOpened = 2;   // copied, or failed later with the error set
// The destination's file system cannot keep a file of the source's size (EFBIG, or a
// size over its known bound, found before anything was written); error 61 is left.
constexpr int kStageTooLarge = 3;
// Reading the source failed after it was opened; the error names the source.
constexpr int kStageSourceRead = 4;

// Whether a failed CopyFile is the file's own failure rather than the medium's: the
// source may not be read (75 before it was opened), or the destination refused its name
// (64) or its size (kStageTooLarge). Every other file can still be copied.
inline bool FileOwnFailure(int stage, int errorNumber) {
  if (stage == kStageTooLarge) return true;
  if (stage == kStageSourceRefused || stage == kStageSourceRead) return errorNumber == 75;
  return stage == kStageSourceOpened && errorNumber == 64;
}

// Whether a failed CopyFile failed on the source's side (its open or a read of it), so
// that its error is about the source.
inline bool SourceFailure(int stage) {
  return stage == kStageSourceRefused || stage == kStageSourceRead;
}

// Told how far the work on one file has come: `done` bytes of the file's `size` (its
// size when the work began; a file that grows meanwhile can pass it). Called after each
// step of a transfer or a comparison, never before the first; an empty hook costs a test
// per step. The hook must not touch the files or the error state.
using ProgressHook = std::function<void(uint64_t done, uint64_t size)>;

// The most one step of a transfer moves: one kernel call, so a progress line moves
// on a large file.
constexpr size_t kTransferStep = 8u << 20;

// The source of a copy as it stood when the copy began: its descriptor stays open after
// the copy, so that a verification reads the very file that was copied (to the size it
// had then), and a move can tell whether the name still stands for that file before it
// deletes it. Closed by its owner, at the latest when it goes.
class CopiedSource {
 public:
  CopiedSource() = default;
  ~CopiedSource() { Close(); }
  CopiedSource(const CopiedSource&) = delete;
  CopiedSource& operator=(const CopiedSource&) = delete;

  bool open() const { return fd_ >= 0; }
  // The handle of the open file, as the file handle operations take it.
  int handle() const;
  // The source's status when its copy began.
  const host::FileStat& stat() const { return stat_; }
  void Close();
  // Takes over open descriptor `fd` of `fs` with its status.
  void Keep(host::FileSystem* fs, int fd, const host::FileStat& stat);

 private:
  host::FileSystem* fs_ = nullptr;
  int fd_ = -1;
  host::FileStat stat_;
};

// What the copy run tells CopyFile about one listed file, and what it learns back.
struct CopyWatch {
  // The file the listing found (through a link it listed: the link's target); an unknown
  // id is not checked.
  host::FileId listedFile;
  // How many directories of the source's path, counted up from its own, lie in the tree
  // the listing walked: none of them may be a link now (one swapped for a link since the
  // listing leads out of the tree).
  size_t treeLevels = 0;

  // Set with error 53 when the source was no file to copy: not a regular file when it was
  // opened (a FIFO, a device, a directory put in its place), a link the listing did not
  // list, or reached through a directory that is no longer the one listed.
  bool notAFile = false;
  // Set with error 58 when a file of the destination name appeared after the caller's
  // tests (another program wrote it): it was not replaced, and nothing was copied.
  bool nameTaken = false;
  // After a copy: whether what the cache holds of it was read back from the device after
  // it was written out there (a copy made ahead of its turn, StagedOrder::readBack); a
  // comparison need not drop it again.
  bool readBack = false;
  // After a copy read back: whether its bytes, as the device gave them back, were hashed
  // then (StagedOrder::digest), and their SHA-256.
  bool hashed = false;
  host::Sha256Digest digest{};
  // After a copy: its source, still open.
  CopiedSource source;
  // After a copy: the copy's status when it was named (its device, inode, size and
  // modification time), so that a move can tell whether its name still stands for it
  // (StillTheCopy). The inode is 0 where the medium may number the file anew.
  host::FileStat copy;
  // After a copy: the space it took of its medium, as the file system tells the blocks of
  // the copy, less those of the file it replaced.
  int64_t spaceTaken = 0;
};

// Whether the name `destination` (a DOS path) still stands for the copy the run named
// there, as `copy` (CopyWatch::copy) gives it: a regular file of the same device and
// inode (where the inode is known), with the size and modification time it was given.
// False when it does not, or cannot be examined. Leaves the error state alone.
bool StillTheCopy(Dos& dos, const std::string& destination, const host::FileStat& copy);

// Copies one file, keeping the source's modification time. The bytes move inside the
// kernel (copy_file_range, up to kTransferStep per call) and through `buffer`, in chunks
// of its length, only where the kernel declines (or for a fixed-size volume, which
// counts what it stores). The transfer ends only at the end of the source (a step
// that moves 0 bytes), never at a short read. The copy gets its final name only when
// complete and written out to the device (see host::StagedFile), so a failed copy leaves
// any existing file of the destination name as it was, and no partial file, and a medium
// pulled at any moment holds the whole copy under its name or nothing. Names are given
// relative to the destination directory as the run holds it (Drives::held), where it
// does. A file of the name that did not exist when the copy began is never replaced.
// The source is opened without blocking and without following a last link: only a
// regular file is copied (a link is followed only where it was listed, see CopyWatch).
// Errors: 83 for a buffer of 64 bytes or less; 64 bad name, also a name that the
// destination's file system refuses; 53, 76, 75, 78 opening the source (53 also for a
// source that is no file); 87 when the destination exists without owner-write
// permission; 67 when the directory takes no new entry; 61 when the disk (or fixed-size
// volume) fills up on either path, or with kStageTooLarge when the file system cannot
// keep a file that large; 70 on a write-protected medium; 71 when the destination
// directory's path no longer leads to the directory the copy was made in (the medium
// pulled or changed, the directory renamed or swapped for a link) right before the copy
// is named; 58 for a name that appeared; a failed read of the source with
// kStageSourceRead. SIGINT and SIGTERM are held back while it runs. `progress`, when
// set, is told after each step.
// `ahead`, when given, is the copy that StageCopy made of the file before its turn: where
// it fits what the checks of the destination find (the same checks, errors, final name
// and notes as ever), it is named instead of copying the bytes again; where it does not
// (nothing staged, another directory, a file to replace, a fixed-size volume that counts
// what it stores), it is discarded and the whole copy made here.
class StagedCopy;
void CopyFile(Dos& dos, const std::string& source, const std::string& destination,
              std::vector<char>& buffer, int& stage, const ProgressHook& progress = {},
              CopyWatch* watch = nullptr, StagedCopy* ahead = nullptr);

// What the run and a worker share of one copy in flight: the bytes it has moved so far,
// for the progress line, and whether the run has given it up (an end of the file loop, a
// file skipped, a measurement with none in flight): the worker then stops at its next
// chunk, and nothing of the copy is staged.
struct StageTrack {
  std::atomic<uint64_t> done{0};
  std::atomic<bool> stop{false};
};

// What a copy made ahead of its turn is made of: the source's and the directory's host
// paths, resolved by the run beforehand, and what the run knows of the source.
struct StagedOrder {
  std::string sourcePath;
  std::string destinationDir;
  // That directory as the run holds it, while the copy is in flight; null where it is
  // not held.
  std::shared_ptr<const host::HeldDirectory> held;
  host::FileId listedFile;  // as CopyWatch::listedFile
  size_t treeLevels = 0;    // as CopyWatch::treeLevels
  size_t bufferBytes = 0;   // the buffer it takes where the kernel does not copy
  uint64_t listedSize = 0;  // the size the listing gave the source
  // Only an unnamed file: where the file system has none, nothing is staged (a copy ahead
  // of its turn must leave nothing behind when the process ends meanwhile).
  bool unnamedOnly = true;
  // Read back from the device once complete (every copy is written out there before it
  // is handed back), for a copy that its turn verifies: the verification then compares
  // what the device holds without waiting for the device (CopyWatch::readBack). A copy
  // that the device refuses is not staged, so that its turn copies it and meets the
  // refusal itself.
  bool readBack = false;
  // With readBack: the copy is read through from the device there, and the SHA-256 of
  // its bytes kept for its turn (CopyWatch::digest), so that a run that records them
  // hashes on the workers.
  bool digest = false;
  // The source is kept open for its turn (a verification reads it, a move checks it
  // before its deletion); otherwise the worker closes it once the copy is made.
  bool keepSource = true;
  // Shared with the run while the copy is in flight; may be null.
  StageTrack* track = nullptr;
};

// The copy of one file made through the file system alone (StageCopy), complete but not
// named: it vanishes (an unnamed file) or is removed (a hidden one) when it goes without
// CopyFile naming it, and its open source is closed.
class StagedCopy {
 public:
  StagedCopy() = default;
  ~StagedCopy();
  StagedCopy(StagedCopy&& other) noexcept { *this = std::move(other); }
  StagedCopy& operator=(StagedCopy&& other) noexcept;

  // Whether the source was opened as a regular file and its copy created. When not,
  // nothing is staged and CopyFile makes the whole copy at the file's turn, so that every
  // failure of the source or of the creation is found and told as it is there.
  bool taken() const { return out_ != nullptr; }
  uint64_t size() const { return sourceStat_.size; }
  // Whether the copy, or its write-out, met a full medium (ENOSPC, EDQUOT); what was
  // written is then discarded, taken or not.
  bool metFullMedium() const { return fullMedium_; }

 private:
  friend StagedCopy StageCopy(host::FileSystem* fs, const StagedOrder& order);
  friend void CopyFile(Dos& dos, const std::string& source, const std::string& destination,
                       std::vector<char>& buffer, int& stage, const ProgressHook& progress,
                       CopyWatch* watch, StagedCopy* ahead);
  void Release();

  host::FileSystem* fs_ = nullptr;
  std::unique_ptr<host::StagedFile> out_;
  std::string dir_;
  int sourceFd_ = -1;
  host::FileStat sourceStat_;
  // How the transfer ended: 0, or the errno value of the call that failed.
  int err_ = 0;
  host::Request request_ = host::Request::kOther;
  bool tooLarge_ = false;
  bool readBack_ = false;
  bool hashed_ = false;
  host::Sha256Digest digest_{};
  bool fullMedium_ = false;
};

// Copies one file into an unnamed (or hidden) file of `order.destinationDir`, with the
// source's permission bits, through the file system alone: nothing of the run (the drive
// map, the error state, the screen) is touched, so workers may run it side by side. A
// failure of the transfer itself is kept in the result; any earlier one leaves nothing
// staged.
StagedCopy StageCopy(host::FileSystem* fs, const StagedOrder& order);

}  // namespace merlox

#endif  // MERLOX_DOS_COPY_FILE_H_
