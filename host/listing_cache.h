#ifndef MERLOX_HOST_LISTING_CACHE_H_
#define MERLOX_HOST_LISTING_CACHE_H_

#include <string>
#include <unordered_map>
#include <vector>

#include "host/ascii.h"
#include "host/dir_stamp.h"
#include "host/dos_code.h"
#include "host/file_system.h"

namespace merlox::host {

// The listings of host directories, read once for the run and kept while each
// directory's stamp holds. The program's own creations, renames and deletions keep
// them current, so that work per file stays constant however large a directory is.
// At most kMostListings are kept: the one used longest ago goes for a new one and is read
// again when it is next asked for, so that what is kept grows with the largest
// directories the run is working in, not with the whole tree.
// Entries whose names contain "\" are left out: no DOS path can name them. The caller
// reads the directory's status and hands it in, so that one status serves every
// question about a directory within one request.
class ListingCache {
 public:
  // The directories a run works in at once are few (a file's source and destination
  // directories, those of the copies ahead of it, their parents): these are kept.
  static constexpr size_t kMostListings = 64;

  explicit ListingCache(FileSystem* fs) : fs_(fs) {}

  struct Listing {
    // Changes with every read of the directory and every change the program notes in it.
    uint64_t generation = 0;
    DirStamp stamp;
    std::vector<DirEntry> entries;
    std::unordered_map<std::string, std::vector<std::string>> byFoldedName;
    // Where each name stands in `entries`, and the entries removed since `entries` was
    // last made whole (their names are empty): a removal costs the same in a directory of
    // any size, and `entries` is made whole again when it is asked for.
    std::unordered_map<std::string, size_t> at;
    size_t removed = 0;
    uint64_t used = 0;  // when it was last asked for (Get)
  };

  // The listing of `dir`, whose status is now `now`: the cached one while its stamp
  // holds, else read again. nullptr with *status set when it cannot be read. The pointer
  // stays valid until the next call into this object.
  const Listing* Get(const std::string& dir, const FileStat& now, DosCode* status);
  // The cached listing of `dir` when its stamp holds for status `now`; nullptr otherwise.
  const Listing* Current(const std::string& dir, const FileStat& now) const;
  bool Has(const std::string& dir) const { return cache_.count(dir) != 0; }
  size_t size() const { return cache_.size(); }
  // Drops what is known of `dir` (it is gone, or its status cannot be read).
  void Forget(const std::string& dir) { cache_.erase(dir); }

  // Keep a cached listing current after the program's own change in `dir`, whose status
  // after the change is `now` (nullptr when it could not be read: the listing is dropped).
  void NoteCreated(const std::string& dir, const std::string& name, const FileStat* now);
  void NoteRemoved(const std::string& dir, const std::string& name, const FileStat* now);

 private:
  void Renew(const std::string& dir, const FileStat* now);
  // Drops the removed entries of `listing`, keeping the order of the others.
  static void MakeWhole(Listing& listing);
  // Drops the listing used longest ago, other than `keep`'s, while more than
  // kMostListings are kept.
  void DropOldest(const std::string& keep);

  FileSystem* fs_;
  std::unordered_map<std::string, Listing> cache_;
  uint64_t generations_ = 0;
  uint64_t uses_ = 0;
};

}  // namespace merlox::host

#endif  // MERLOX_HOST_LISTING_CACHE_H_
