#include "engine/destination_tree.h"

#include <algorithm>
#include <utility>

#include "dos/disk_queries.h"
#include "dos/file_changes.h"
#include "dos/left_behind.h"

namespace merlox {
namespace {

constexpr unsigned kPermissionBits = 0777;

}  // namespace

DestinationTree::DestinationTree(Dos& dos, const std::vector<TreeDirectory>& tree,
                                 const std::string& destinationPath,
                                 std::function<void(const std::string& line)> note)
    : dos_(dos), tree_(tree), destinationPath_(destinationPath), note_(std::move(note)) {}

bool DestinationTree::Prepare(size_t index) {
  if (index == ready_) return true;
  // The walk is depth first: once it has left a directory it never comes back into it.
  while (!made_.empty() && !Within(index, made_.back())) {
    Stamp(made_.back());
    made_.pop_back();
  }
  std::vector<size_t> chain;
  for (size_t i = index; i != 0 && i != TreeDirectory::kTop; i = tree_[i].parent) {
    chain.push_back(i);
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (std::find(made_.begin(), made_.end(), *it) != made_.end()) continue;
    const unsigned mode = (tree_[*it].mode & kPermissionBits) | host::kOwnerWrite;
    const bool made = MakeDirectory(dos_, PathOf(*it), mode);
    if (dos_.error->ErrorFlag()) return false;
    if (made) {
      made_.push_back(*it);
    } else if (takenBack_.insert(*it).second) {
      if (std::string dir; HostDirectoryOf(dos_, PathOf(*it), &dir)) {
        ReturnLeftBehind(dos_, dir, note_);
      }
    }
  }
  ready_ = index;
  Hold(index);
  return true;
}

void DestinationTree::Hold(size_t index) {
  host::HeldDirectories& held = dos_.drives->held();
  if (!held_.empty()) held.LetGo(held_);
  held_.clear();
  // The top directory is held for the whole disk by the run.
  if (index == 0 || index == TreeDirectory::kTop) return;
  // A directory that cannot be held has its files made where its path leads, each
  // holding it itself.
  if (HostDirectoryOf(dos_, PathOf(index), &held_) && held.Hold(held_) != 0) held_.clear();
}

void DestinationTree::Finish() {
  while (!made_.empty()) {
    Stamp(made_.back());
    made_.pop_back();
  }
  if (!held_.empty()) dos_.drives->held().LetGo(held_);
  held_.clear();
  takenBack_.clear();
  // Nothing is known of the next disk.
  ready_ = TreeDirectory::kTop;
}

bool DestinationTree::Within(size_t index, size_t ancestor) const {
  for (size_t i = index; i != TreeDirectory::kTop; i = tree_[i].parent) {
    if (i == ancestor) return true;
  }
  return false;
}

std::string DestinationTree::PathOf(size_t index) const {
  const std::string& relative = tree_[index].relativePath;
  return destinationPath_ + relative.substr(0, relative.size() - 1);
}

void DestinationTree::Stamp(size_t index) {
  // A stamp that cannot be set costs the copy nothing (the files are there), and leaves
  // whatever the run has pending.
  KeptError kept(*dos_.error);
  SetDirectoryTime(dos_, PathOf(index), tree_[index].mtimeSec, tree_[index].mtimeNsec);
}

}  // namespace merlox
