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
// Entries whose names contain "\" are left out: no DOS path can name them.
class ListingCache {
 public:
  explicit ListingCache(FileSystem* fs) : fs_(fs) {}

  struct Listing {
    DirStamp stamp;
    std::vector<DirEntry> entries;
    std::unordered_map<std::string, std::vector<std::string>> byFoldedName;
  };

  // The listing of `dir`, read again when its stamp no longer holds. nullptr with
  // *status set when the directory is missing (path not found) or cannot be read. The
  // pointer stays valid until the next call into this object.
  const Listing* Get(const std::string& dir, DosCode* status);

  // Keep a cached listing current after the program's own change in `dir`.
  void NoteCreated(const std::string& dir, const std::string& name);
  void NoteRemoved(const std::string& dir, const std::string& name);

 private:
  void Renew(const std::string& dir, Listing* listing);

  FileSystem* fs_;
  std::unordered_map<std::string, Listing> cache_;
};

}  // namespace merlox::host

#endif  // MERLOX_HOST_LISTING_CACHE_H_
