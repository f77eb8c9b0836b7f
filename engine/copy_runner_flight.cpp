#include "engine/copy_runner.h"

#include <algorithm>

namespace merlox {

void CopyRunner::StartFlight() {
  inFlight_ = std::make_unique<FilesInFlight>(
      dos_.fs, std::max(1, services_.jobs), listing_.filesListed,
      [this](int64_t n, bool atTurn, uint64_t bytesAhead) {
        return OrderFor(n, atTurn, bytesAhead);
      });
  // An ending signal takes no further file: the copies in flight are finished and taken
  // back (never named) before the run ends, and the checksum list is put in place once
  // the copies are on the device.
  writeOut_.BeforeSignalWriteOut([this] { inFlight_->DiscardAll(0); });
  writeOut_.AfterSignalWriteOut([this] {
    if (const int err = checksums_.Write(); err != 0) checksums_.Report(err, /*boxed=*/false);
  });
}

std::optional<StagedOrder> CopyRunner::OrderFor(int64_t number, bool atTurn,
                                                uint64_t bytesAhead) {
  const size_t d = listing_.DirectoryOf(number);
  const DirectoryRecord& entry = listing_.File(d, number);
  // A file moved by a rename is never copied, at its turn or ahead of it.
  if (renames_.Takes(d, entry)) return std::nullopt;
  const std::string& relativeDir = listing_.tree[d].relativePath;
  // Ahead of its turn only a file that its tests will most likely pass, that fits the free
  // space left by the copies before it (in whole blocks: they must not take the room of the
  // file at hand), and not onto a disk that may be changed.
  if (!atTurn &&
      (SkipByListing(entry, LookUpAttribute(entry.Attribute()), services_.options,
                     relativeDir) != ListedSkip::kNone ||
       disk_.floppy || !FitsAhead(disk_, entry.size, bytesAhead, inFlight_->staging()))) {
    return std::nullopt;
  }
  host::Drives::Scope scope(*dos_.drives);
  host::Drives::Location source;
  host::Drives::Location destination;
  if (!dos_.drives->ResolveParentAsKnown(listing_.sourceDir + relativeDir + entry.hostName,
                                         &source)
           .ok() ||
      source.name.empty() || !StagingDirectory(d, entry, &destination)) {
    return std::nullopt;
  }
  StagedOrder order;
  order.sourcePath = source.HostPath(source.name);
  order.destinationDir = destination.dir;
  // A directory held now outlives the copy: the disk's is held until nothing is in flight
  // (a disk change, the end), a tree's until the run goes on to another directory, once
  // every file of this one has been taken back. A copy made elsewhere holds its
  // directory itself.
  order.held = dos_.drives->held().Find(destination.dir);
  order.listedFile = {entry.device, entry.inode};
  order.treeLevels = TreeLevels(relativeDir);
  order.bufferBytes = transferBuffer_.size();
  order.listedSize = entry.size;
  order.readBack = services_.options.verifyCopies || services_.options.moveFiles;
  order.keepSource = order.readBack || Moving();
  // The copies whose digests the disk's list records are hashed as the workers read them
  // back.
  order.digest = checksums_.on();
  return order;
}

bool CopyRunner::StagingDirectory(size_t dir, const DirectoryRecord& entry,
                                  host::Drives::Location* where) {
  // A directory of the tree that the run has not made yet: the copy is made in the
  // destination's own directory and named in its own at its turn.
  const std::string& relativeDir = listing_.tree[dir].relativePath;
  if (!dos_.drives->ResolveParent(destinationDir_ + relativeDir + entry.hostName, where).ok() &&
      (relativeDir.empty() ||
       !dos_.drives->ResolveParent(destinationDir_ + entry.hostName, where).ok())) {
    return false;
  }
  return !where->name.empty() && !dos_.drives->WriteRoom(where->dir).has_value();
}

}  // namespace merlox
