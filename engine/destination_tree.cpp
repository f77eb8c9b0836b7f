#include "engine/destination_tree.h"

#include <algorithm>

#include "dos/file_changes.h"

namespace merlox {
namespace {

constexpr unsigned kPermissionBits = 0777;

}  // namespace

DestinationTree::DestinationTree(Dos& dos, const std::vector<TreeDirectory>& tree,
                                 const std::string& destinationPath)
    : dos_(dos), tree_(tree), destinationPath_(destinationPath) {}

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
    if (made) made_.push_back(*it);
  }
  ready_ = index;
  return true;
}

void DestinationTree::Finish() {
  while (!made_.empty()) {
    Stamp(made_.back());
    made_.pop_back();
  }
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
