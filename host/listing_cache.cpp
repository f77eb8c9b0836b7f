#include "host/listing_cache.h"

namespace merlox::host {

const ListingCache::Listing* ListingCache::Get(const std::string& dir, DosCode* status) {
  FileStat st;
  int err = fs_->Stat(dir, &st);
  if (err != 0) {
    *status = TranslateErrno(err, Request::kDirectory);
    cache_.erase(dir);
    return nullptr;
  }
  auto it = cache_.find(dir);
  if (it != cache_.end() && it->second.stamp.Holds(st)) return &it->second;
  Listing fresh;
  fresh.stamp = DirStamp::Taken(st);
  std::vector<DirEntry> entries;
  err = fs_->ReadDir(dir, &entries);
  if (err != 0) {
    *status = TranslateErrno(err);
    cache_.erase(dir);
    return nullptr;
  }
  for (DirEntry& entry : entries) {
    if (entry.name.find('\\') != std::string::npos) continue;
    fresh.byFoldedName[FoldCase(entry.name)].push_back(entry.name);
    fresh.entries.push_back(std::move(entry));
  }
  Listing& slot = cache_[dir];
  slot = std::move(fresh);
  return &slot;
}

void ListingCache::Renew(const std::string& dir, Listing* listing) {
  FileStat st;
  if (fs_->Stat(dir, &st) != 0) {
    cache_.erase(dir);
    return;
  }
  listing->stamp.Renew(st);
}

void ListingCache::NoteCreated(const std::string& dir, const std::string& name) {
  auto it = cache_.find(dir);
  if (it == cache_.end()) return;
  Listing& listing = it->second;
  std::vector<std::string>& same = listing.byFoldedName[FoldCase(name)];
  bool known = false;
  for (const std::string& n : same) known = known || n == name;
  if (!known && name.find('\\') == std::string::npos) {
    same.push_back(name);
    listing.entries.push_back(DirEntry{name, DirEntry::Type::kRegular});
  }
  Renew(dir, &listing);
}

void ListingCache::NoteRemoved(const std::string& dir, const std::string& name) {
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
  for (size_t i = 0; i < listing.entries.size(); ++i) {
    if (listing.entries[i].name == name) {
      listing.entries.erase(listing.entries.begin() + static_cast<long>(i));
      break;
    }
  }
  Renew(dir, &listing);
}

}  // namespace merlox::host
