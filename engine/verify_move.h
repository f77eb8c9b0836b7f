#ifndef MERLOX_ENGINE_VERIFY_MOVE_H_
#define MERLOX_ENGINE_VERIFY_MOVE_H_

#include <string>

#include "dos/copy_file.h"
#include "dos/dos.h"
#include "engine/copy_services.h"
#include "engine/move_group.h"
#include "host/sha256.h"

namespace merlox {

// Which file a failed comparison could not open or read.
enum FailedSide { kNoSide = 0, kFirstSide = 1, kSecondSide = 2 };

// The most each of the two blocks of a comparison holds; a smaller file gets blocks of
// its own length.
constexpr size_t kCompareBlock = 1u << 20;

// Compares two files byte for byte. True when both have the same length and the same
// content. False otherwise, with either
//  - the error state clear: the two differ (a difference of length is found without
//    reading any data);
//  - the error state set: opening or reading a file failed, and `failedSide` says which
//    (1 the first, 2 the second). Both are opened for reading only, so a file without
//    write permission compares as any other.
// The second file is the copy: its data is written out and its cached pages dropped, so
// it is read back from its device, not from the cache. Both are read in step, up to
// kCompareBlock bytes at a time, up to the first block that differs; `progress`, when
// set, is told after each block pair. Every file opened is closed on every path. With
// `digest`, the second file's blocks are hashed as they are read back from its device,
// and when the two are the same it holds the SHA-256 of the second file's bytes (each
// thread that compares keeps a digest of its own, so workers may compare too; a copy of
// several blocks has each block hashed on the digest's thread while the next is read).
bool CompareFiles(Dos& dos, const std::string& first, const std::string& second,
                  int& failedSide, const ProgressHook& progress = {},
                  host::Sha256Digest* digest = nullptr);

// The SHA-256 of the file `path` as its device gives it back (its data written out and its
// cached pages dropped first, as a copy is read back): true with the digest in `digest`;
// false with the error state set when the file cannot be opened or read. `progress`, when
// set, is told after each block. The file is closed on every path.
bool DigestFromDevice(Dos& dos, const std::string& path, const ProgressHook& progress,
                      host::Sha256Digest* digest);

// As CompareFiles, with the source of a copy as it stood when its copy began: read through
// its open descriptor from the start, up to the size it had then. A source that another
// program wrote to, or replaced, since is compared as it was copied. With `readBack` what
// the cache holds of the copy was read back from its device after it was written out there
// (CopyWatch::readBack), and is compared as it is.
bool CompareWithSource(Dos& dos, const CopiedSource& source, const std::string& copy,
                       int& failedSide, const ProgressHook& progress = {},
                       bool readBack = false, host::Sha256Digest* digest = nullptr);

// Compares the copy `destination` with its `source`. True when it passed: the copy is
// flushed to the device, then "Verification passed." is logged (a copy that cannot be
// flushed gives false after "Writing to the device failed - Device fault", and the line
// "Device fault - <destination>" for the end of the run). A copy that differs gives false after "Verification
// failed!" (and "Copy process aborted" with stopOnVerifyFail). A file that cannot be
// opened or read gives false after the box "<error text> error reading <its path>",
// with nothing logged; when that box answers abort (Esc, or stopOnError) the run ends
// (EndRun). The run also ends when the printer output of an event is abandoned.
// `progress` is handed to the comparison. With `copy` (what the copy run learnt of the
// copy: its source held open since its copy began) the comparison is with the source as it
// was copied (CompareWithSource).
bool VerifyCopy(CopyServices& services, const std::string& source,
                const std::string& destination, const ProgressHook& progress = {},
                const CopyWatch* copy = nullptr);

// The copy run's verification of a transferred file, shown as '{ Verifying}'.
// `verifyResult` is false when it failed: with stopOnVerifyFail the box
// "<displayName> fails verify!" is shown and the run ends after its key; otherwise the
// state word becomes '{  Failed! }' and the run goes on. With a `group` that takes files,
// the file is taken into it, and the verification's record waits for the group's flush
// instead of a flush of the copy alone. With `digest`, a copy that passed has there the
// SHA-256 of its bytes as the comparison read them back from the device.
void VerifyTransfer(CopyServices& services, const std::string& displayName,
                    const std::string& source, const std::string& destination,
                    bool& verifyResult, const ProgressHook& progress = {},
                    const CopyWatch* copy = nullptr, MoveGroup* group = nullptr,
                    host::Sha256Digest* digest = nullptr);

// Decides about the source once its copy exists.
//  - moveFiles: a copy whose verification failed keeps its source. Without verifyCopies
//    the copy is verified first ('{ Verifying}'); a failure shows '{  Failed! }', or
//    with stopOnVerifyFail the box "<destination> fails verify!" and ends the run. After
//    a passed verification the copy is flushed to its device, the source deleted and
//    "<source> has been deleted!" logged.
//  - quickMove: the copy is flushed and the source deleted, nothing shown or logged.
// A source is deleted only once its copy is on the device: a copy that cannot be flushed
// keeps its source (for moveFiles as a failed verification). A source that cannot be
// deleted (a read-only file, say) stays, nothing is logged for it and the run goes on.
// With `copy` (its source held open since its copy began), the comparison is with the
// source as it was copied, and the source is deleted only when it is still that file
// unchanged (same inode, size, modification and change time); otherwise it stays,
// "Source changed, not deleted" is logged (for a quick move too) and the run is marked as
// not done. The error state is left clear. `progress` is handed to a comparison it makes.
// Right before the deletion, with `copy`, the copy's name must still stand for the copy
// the run named (StillTheCopy); otherwise the source stays, "Copy changed, source kept -
// <destination>" is logged, and the same line is left for the end of the run. With a
// `group` that takes files, the file is taken into it (unless its verification did) and
// the flush and the deletion are left to it (FinishPendingDeletion, at the group's end).
void FinishMove(CopyServices& services, const std::string& source,
                const std::string& destination, bool& verifyResult,
                const ProgressHook& progress = {}, const CopyWatch* copy = nullptr,
                MoveGroup* group = nullptr);

// The deletion of a move left to its group, once the group's flush was made (`onDevice`:
// the device took it): as FinishMove's, with a refused flush keeping the source as a copy
// that cannot be flushed does (but no '{  Failed! }', which would stand at a later file).
void FinishPendingDeletion(CopyServices& services, const PendingDeletion& pending,
                           bool onDevice);

}  // namespace merlox

#endif  // MERLOX_ENGINE_VERIFY_MOVE_H_
