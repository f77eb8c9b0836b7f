/*
 * Decides whether a directory's time stamp is old enough to vouch for what was read under it, and
 * compares it later with the directory's new status.
 */
#include "host/dir_stamp.h"

#include <ctime>

namespace merlox::host {
namespace {

constexpr int64_t kStampStepSeconds = 2;

bool IsRecent(int64_t mtimeSec) {
  std::timespec now{};
  if (std::timespec_get(&now, TIME_UTC) == 0) return true;
  // A difference of exactly 2 seconds still counts as recent, and so does a stamp ahead of the
  // clock, whose difference is negative.
  return static_cast<int64_t>(now.tv_sec) - mtimeSec <= kStampStepSeconds;
}

}  // namespace

DirStamp DirStamp::Taken(const FileStat& st) {
  DirStamp stamp;
  stamp.Renew(st);
  // Must follow Renew, which sets trusted_ to true whatever the stamp's age.
  stamp.trusted_ = !IsRecent(st.mtimeSec);
  stamp.settled_ = stamp.trusted_;
  return stamp;
}

bool DirStamp::Holds(const FileStat& st) const {
  return trusted_ && mtimeSec_ == st.mtimeSec && mtimeNsec_ == st.mtimeNsec &&
         inode_ == st.inode && device_ == st.device;
}

void DirStamp::Renew(const FileStat& st) {
  mtimeSec_ = st.mtimeSec;
  mtimeNsec_ = st.mtimeNsec;
  device_ = st.device;
  inode_ = st.inode;
  trusted_ = true;
  settled_ = false;
}

}  // namespace merlox::host
