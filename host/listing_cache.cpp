/*
 * Keeps directory listings in memory, each with a stamp that is checked against the directory's
 * present status. Get answers from a listing whose stamp holds and otherwise reads the directory
 * again, while Current only looks. NoteCreated and NoteRemoved patch a cached listing for one name
 * and restamp it through Renew, so that the change need not cost a new read. A removal leaves a
 * blank entry behind, which a later Get closes up.
 */
#include "host/listing_cache.h"

namespace merlox::host {

const ListingCache::Listing* ListingCache::Get(const std::string& dir, const FileStat& now,
                                               DosCode* status) {
  auto it = cache_.find(dir);
  if (it != cache_.end() && it->second.stamp.Holds(now)) {
    MakeWhole(it->second);
    it->second.used = ++uses_;
    return &it->second;
  }
  Listing fresh;
  fresh.generation = ++generations_;
  fresh.stamp = DirStamp::Taken(now);
  std::vector<DirEntry> entries;
  int err = fs_->ReadDir(dir, &entries);
  if (err != 0) {
    *status = TranslateErrno(err);
    cache_.erase(dir);
    return nullptr;
  }
  for (DirEntry& entry : entries) {
    // No DOS path names an entry whose name holds a "\": it is listed, so that a search
    // can report it, but never found by a lookup.
    if (entry.name.find('\\') == std::string::npos) {
      fresh.byFoldedName[FoldCase(entry.name)].push_back(entry.name);
    }
    // Name and size are both read before the push: the size is the position the entry is about to
    // take, and the move may empty the name.
    fresh.at[entry.name] = fresh.entries.size();
    fresh.entries.push_back(std::move(entry));
  }
  fresh.used = ++uses_;
  cache_[dir] = std::move(fresh);
  DropOldest(dir);
  return &cache_.find(dir)->second;
}

void ListingCache::DropOldest(const std::string& keep) {
  while (cache_.size() > kMostListings) {
    auto oldest = cache_.end();
    for (auto it = cache_.begin(); it != cache_.end(); ++it) {
      // Get is about to return the listing of `keep`, so that one is passed over; of the others
      // the smallest use count goes.
      if (it->first != keep && (oldest == cache_.end() || it->second.used < oldest->second.used)) {
        oldest = it;
      }
    }
    cache_.erase(oldest);
  }
}

const ListingCache::Listing* ListingCache::Current(const std::string& dir,
                                                   const FileStat& now) const {
  auto it = cache_.find(dir);
  if (it == cache_.end() || !it->second.stamp.Holds(now)) return nullptr;
  return &it->second;
}

void ListingCache::MakeWhole(Listing& listing) {
  if (listing.removed == 0) return;
  size_t kept = 0;
  for (size_t i = 0; i < listing.entries.size(); ++i) {
    // With entries a, blank, c: a stays at 0, the blank is skipped, and c moves to 1 with its
    // index in `at` changed from 2 to 1. The index is set before the move, while the name is still
    // there.
    if (listing.entries[i].name.empty()) continue;
    listing.at[listing.entries[i].name] = kept;
    if (i != kept) listing.entries[kept] = std::move(listing.entries[i]);
    ++kept;
  }
  listing.entries.resize(kept);
  listing.removed = 0;
}

void ListingCache::Renew(const std::string& dir, const FileStat* now) {
  // Without a status there is nothing to stamp the listing with, so it is dropped and the next Get
  // reads the directory.
  if (now == nullptr) {
    cache_.erase(dir);
    return;
  }
  Listing& listing = cache_[dir];
  listing.stamp.Renew(*now);
  listing.generation = ++generations_;
}

void ListingCache::NoteCreated(const std::string& dir, const std::string& name,
                               const FileStat* now) {
  auto it = cache_.find(dir);
  if (it == cache_.end()) return;
  Listing& listing = it->second;
  std::vector<std::string>& same = listing.byFoldedName[FoldCase(name)];
  bool known = false;
  // A name listed already is not added again, since `at` can hold only one position for it.
  for (const std::string& n : same) known = known || n == name;
  if (!known && name.find('\\') == std::string::npos) {
    same.push_back(name);
    listing.at[name] = listing.entries.size();
    listing.entries.push_back(DirEntry{name, DirEntry::Type::kRegular});
  }
  Renew(dir, now);
}

void ListingCache::NoteRemoved(const std::string& dir, const std::string& name,
                               const FileStat* now) {
  auto it = cache_.find(dir);
  if (it == cache_.end()) return;
  Listing& listing = it->second;
  auto folded = listing.byFoldedName.find(FoldCase(name));
  if (folded != listing.byFoldedName.end()) {
    auto& names = folded->second;
    for (size_t i = 0; i < names.size(); ++i) {
      if (names[i] == name) {
        names.erase(names.begin() + static_cast<long>(i));
        break;
      }
    }
  }
  auto at = listing.at.find(name);
  if (at != listing.at.end()) {
    // Erasing the entry would shift the later ones and falsify their positions in `at`, so it is
    // only blanked and counted. Until MakeWhole runs, a listing given by Current can still hold
    // such empty names.
    listing.entries[at->second].name.clear();
    ++listing.removed;
    listing.at.erase(at);
  }
  Renew(dir, now);
}

}  // namespace merlox::host
