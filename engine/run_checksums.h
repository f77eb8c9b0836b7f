#ifndef MERLOX_ENGINE_RUN_CHECKSUMS_H_
#define MERLOX_ENGINE_RUN_CHECKSUMS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "dos/checksum_list.h"
#include "dos/tree_walk.h"
#include "engine/copy_services.h"
#include "host/sha256.h"

namespace merlox {

// The skip line of a file at the top of a run with checksums that bears the name of the
// run's own list: it is not copied over the list.
constexpr char kSkipChecksumListText[] = "File skipped, name of the run's checksum list";

// Whether `name`, a file at the top of the run (`relativeDir` ""), is the name of the
// list that a run with checksums writes there. The name is taken without regard to case:
// on the media that fold case (FAT and exFAT sticks), any spelling of it is the list.
bool NamesChecksumList(const std::string& relativeDir, const std::string& name);

// The checksum list (kChecksumListName) that a run with `checksums` keeps in its
// destination directory, one for each disk: read when the disk begins, kept up to date by
// what the run does there, and put in place whole (WriteChecksumList) before the disk is
// changed and at every end of the run, after the copies are on the device.
//  - A copy that passed its verification gets the digest of its bytes as the comparison
//    read them back from the device (Record).
//  - An existing file renamed to its backup takes its entry along (Renamed).
//  - A file that a copy replaced has no entry until that copy is recorded (Replaced), so
//    that no entry vouches for bytes that no verification passed.
// A file that reaches its name without being read back has no entry until it is recorded.
// A run ended at any moment (a kill, a pulled medium) leaves on the disk the list as it
// was or as the run put it in place, whole, and every entry in it checks: before the run
// changes anything on a disk whose list names files of the run, that list is put in place
// without them (WithdrawAhead); their entries come back with the disk's next list.
// A list on the disk that cannot be read is never replaced by one without its entries:
// the disk's list is then one that cannot be written. Files are named by their directory
// below the destination ("" or "SUB\DIR\") and their name. Only the run's thread calls it;
// without checksums every call does nothing.
class RunChecksums {
 public:
  RunChecksums(CopyServices& services, std::string destinationDir);
  RunChecksums(const RunChecksums&) = delete;
  RunChecksums& operator=(const RunChecksums&) = delete;

  bool on() const { return services_.options.checksums; }

  // The disk whose destination directory is host directory `dir` (held by the run) begins:
  // its list is read. An empty `dir` (the destination cannot be reached) keeps nothing.
  void BeginDisk(const std::string& dir);
  // The disk is done with (its list was put in place): nothing is kept for it.
  void EndDisk();
  // Once the disk is taken, before anything of the run is written there: where the disk's
  // list has entries for files of `tree` (the run's directories, as the listing gives
  // them), which the run may replace or back up, the list is put in place without them,
  // and they wait in the run's list for the next Write. A failure here is told by the
  // next Write, which fails the same way.
  void WithdrawAhead(const std::vector<TreeDirectory>& tree);

  void Record(const std::string& relativeDir, const std::string& name,
              const host::Sha256Digest& digest);
  void Renamed(const std::string& relativeDir, const std::string& from, const std::string& to);
  void Replaced(const std::string& relativeDir, const std::string& name);

  // The bytes the list takes on the disk once file `name` has an entry, in whole blocks of
  // the destination's file system: a file fits the disk when it and the list do. 0
  // without checksums.
  uint64_t RoomWith(const std::string& relativeDir, const std::string& name) const;
  // As RoomWith for a disk whose list names only that file: what no disk can do without.
  uint64_t RoomAlone(const std::string& relativeDir, const std::string& name) const;

  // Puts the disk's list in place when the run changed it since the disk began or since
  // it was last put in place. Returns 0 or an errno value.
  int Write();
  // The report of a list that could not be written, the medium's failure: the run not
  // done, the log line "Checksum list not written - <error text>" and the box
  // "<error text> - <destination>MX.SHA256" (a line on standard error without a
  // terminal). With `boxed` false (an ending signal, the program about to end) the box's
  // line is only told.
  void Report(int err, bool boxed = true);
  // Write, and Report when it failed; false then.
  bool WriteOrReport();

 private:
  // Writes `bytes` as the disk's list (WriteChecksumList); 0 or an errno value.
  int PutInPlace(const std::string& bytes);

  CopyServices& services_;
  const std::string destinationDir_;
  std::string dir_;  // the host directory of the disk's list; empty when none is kept
  ChecksumList list_;
  bool changed_ = false;
  // Why the list on the disk could not be read (0 when it could, or there is none).
  int readError_ = 0;
  bool failedReading_ = false;  // the last Write failed for that
  bool there_ = false;    // a list is on the disk
  uint64_t onDisk_ = 0;   // its bytes
  // The unit in which the destination's file system gives room to a file.
  uint64_t blockSize_ = 512;
};

}  // namespace merlox

#endif  // MERLOX_ENGINE_RUN_CHECKSUMS_H_
