/*
 * Keeps the destination disk's checksum list in memory and puts it on the disk when it has
 * changed. BeginDisk loads what the disk holds, the calls made as files are copied, renamed or
 * replaced edit that list and mark it changed, and Write stores it. EndDisk drops edits not yet
 * written, so Write has to come before it and before the next BeginDisk. While on() is false,
 * nothing is read, edited or written.
 */
#include "engine/run_checksums.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "dos/error_state.h"
#include "host/ascii.h"
#include "host/local_time.h"
#include "host/volume_usage.h"

namespace merlox {
namespace {

// The least unit of room a file takes, as a fixed-size volume counts it.
constexpr uint64_t kLeastBlock = 512;

}  // namespace

// Case is ignored, and a file of that name in a subdirectory does not count.
bool NamesChecksumList(const std::string& relativeDir, const std::string& name) {
  return relativeDir.empty() && host::SameIgnoringCase(name, kChecksumListName);
}

RunChecksums::RunChecksums(CopyServices& services, std::string destinationDir)
    : services_(services), destinationDir_(std::move(destinationDir)) {}

void RunChecksums::BeginDisk(const std::string& dir) {
  EndDisk();
  if (!on()) return;
  if (dir.empty()) {
    readError_ = ENODEV;
    return;
  }
  Dos& dos = services_.dos;
  std::string bytes;
  const int err = ReadChecksumList(*dos.fs, dir, &bytes);
  // A missing list is an empty one. After another error dir_ stays empty and Write returns the
  // error, so a list that could not be read is not overwritten.
  if (err != 0 && err != ENOENT) {
    readError_ = err;
    return;
  }
  dir_ = dir;
  there_ = err == 0;
  onDisk_ = bytes.size();
  list_ = ChecksumList(ParseChecksumList(bytes));
  if (const auto held = dos.drives->held().Find(dir)) {
    blockSize_ = std::max(kLeastBlock, held->stat().blockSize);
  }
}

void RunChecksums::EndDisk() {
  dir_.clear();
  list_ = ChecksumList();
  changed_ = false;
  readError_ = 0;
  there_ = false;
  onDisk_ = 0;
  blockSize_ = kLeastBlock;
}

// Takes the files about to be processed out of the list on the disk, while list_ keeps their
// entries. With five entries, two of them in the tree, the disk gets three and list_ still holds
// five.
void RunChecksums::WithdrawAhead(const std::vector<TreeDirectory>& tree) {
  if (!on() || dir_.empty() || list_.size() == 0) return;
  ChecksumList ahead = list_;
  const size_t before = ahead.size();
  for (const TreeDirectory& dir : tree) {
    for (const DirectoryRecord& file : dir.files) {
      ahead.Forget(ChecksumPathOf(dir.relativePath, file.hostName));
    }
  }
  if (ahead.size() == before) return;
  // The run's own list goes in place later whatever it then holds: the disk's holds less.
  changed_ = true;
  PutInPlace(ahead.Bytes());
}

void RunChecksums::Record(const std::string& relativeDir, const std::string& name,
                          const host::Sha256Digest& digest) {
  if (!on()) return;
  list_.Record(ChecksumPathOf(relativeDir, name), digest);
  changed_ = true;
}

void RunChecksums::Renamed(const std::string& relativeDir, const std::string& from,
                           const std::string& to) {
  if (!on()) return;
  list_.Rename(ChecksumPathOf(relativeDir, from), ChecksumPathOf(relativeDir, to));
  changed_ = true;
}

void RunChecksums::Replaced(const std::string& relativeDir, const std::string& name) {
  if (!on()) return;
  list_.Forget(ChecksumPathOf(relativeDir, name));
  changed_ = true;
}

// Counts whole blocks: a list of 1300 bytes takes 1536 with blocks of 512, and 4096 with blocks of
// 4096.
uint64_t RunChecksums::RoomWith(const std::string& relativeDir, const std::string& name) const {
  if (!on()) return 0;
  return host::RoundUpTo(list_.ByteCountWith(ChecksumPathOf(relativeDir, name)), blockSize_);
}

// Starts from an empty list, so entries already held do not count.
uint64_t RunChecksums::RoomAlone(const std::string& relativeDir, const std::string& name) const {
  if (!on()) return 0;
  return host::RoundUpTo(ChecksumList().ByteCountWith(ChecksumPathOf(relativeDir, name)), blockSize_);
}

int RunChecksums::Write() {
  if (!on() || !changed_) return 0;
  // A list that could not be put in place is reported once, not tried again.
  changed_ = false;
  // Report reads this later to word the error as a failed read or a failed write.
  failedReading_ = readError_ != 0;
  if (failedReading_) return readError_;
  return PutInPlace(list_.Bytes());
}

// On failure there_ and onDisk_ keep describing the old list. NoteSpace needs the old size, so
// onDisk_ changes only after it.
int RunChecksums::PutInPlace(const std::string& bytes) {
  Dos& dos = services_.dos;
  const int err = WriteChecksumList(*dos.fs, dir_, bytes, host::NowSeconds(),
                                    dos.drives->held().Find(dir_), dos.drives->WriteRoom(dir_));
  if (err != 0) return err;
  if (!there_) dos.drives->NoteCreated(dir_, kChecksumListName);
  dos.drives->NoteSpace(dir_, bytes.size(), onDisk_);
  there_ = true;
  onDisk_ = bytes.size();
  return 0;
}

void RunChecksums::Report(int err, bool boxed) {
  const std::string errorText = ErrorText(ErrorNumberOf(
      host::TranslateErrno(err, failedReading_ ? host::Request::kRead : host::Request::kWrite)));
  MarkNotDone(services_.dialogs);
  // The run ends or completes after this either way: an abandoned printer changes nothing.
  services_.log.LogChecksumListFailed(errorText);
  const std::string text = errorText + " - " + destinationDir_ + kChecksumListName;
  if (!boxed) {
    TellLine(services_.dialogs, text);
    return;
  }
  bool abortFlag = false;
  MessageBox(services_.dialogs, text, abortFlag);
}

// Also true when there was nothing to write.
bool RunChecksums::WriteOrReport() {
  const int err = Write();
  if (err == 0) return true;
  Report(err);
  return false;
}

}  // namespace merlox
