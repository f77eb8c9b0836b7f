// A copy onto a medium that refuses a write it has no room for as "not permitted", as
// fusefat does: where the medium tells no size, the refusal that stands for a single byte
// is a full disk; where it tells one, the refusal is what it says.
#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dos/copy_file.h"
#include "dos/error_state.h"
#include "testing/dos_fixture.h"
#include "testing/fault_file_system.h"
#include "testing/temp_dir.h"

namespace merlox {
namespace {

using testing::DosPath;
using testing::ListDir;

// Takes `room` bytes of writes in all, refusing a write that would pass it with EPERM and
// storing none of it; tells no size of itself when `untold`.
class RefusingMedium : public testing::FaultFileSystem {
 public:
  RefusingMedium(size_t room, bool untold) : room_(room), untold_(untold) {}
  int Write(int fd, const void* buffer, size_t count, size_t* done) override {
    *done = 0;
    if (stored_ + count > room_) return EPERM;
    const int err = FaultFileSystem::Write(fd, buffer, count, done);
    stored_ += *done;
    return err;
  }
  int Space(const std::string& path, uint64_t* total, uint64_t* available) override {
    if (!untold_) return FaultFileSystem::Space(path, total, available);
    *total = *available = host::kUntoldSpace;
    return 0;
  }
  size_t stored() const { return stored_; }

 private:
  size_t room_;
  bool untold_;
  size_t stored_ = 0;
};

TEST(CopyFileFullMediumTest, ARefusalForRoomIsAFullDiskWhereTheMediumTellsNoSize) {
  struct Case {
    const char* what;
    bool untold;
    size_t room;
    size_t size;
    int error;  // what the copy leaves: 61 "Disk is full", 75 "Access denied"
  };
  const Case cases[] = {
      {"no size told, a file that fits", true, 50000, 50000, 0},
      {"no size told, a file larger than the room", true, 30000, 50000, 61},
      {"no size told, room for no byte", true, 0, 10, 61},
      {"a size told, a file larger than the room", false, 30000, 50000, 75},
  };
  for (const Case& c : cases) {
    testing::TempDir dir;
    testing::MakeDir(dir.Path("out"));
    const std::string data(c.size, 'd');
    testing::WriteFile(dir.Path("src"), data);
    RefusingMedium fs(c.room, c.untold);
    host::Drives drives(&fs, {{'C', {"/", {}}}}, "/");
    ErrorState error;
    Dos dos{&fs, &drives, &error};
    // Through the buffer, as onto a FUSE stick, whose kernel copies refuse.
    fs.Fail(testing::FsCall::kCopyRange, EXDEV);
    std::vector<char> buffer(12288);
    int stage = -1;
    CopyFile(dos, DosPath(dir.Path("src")), DosPath(dir.Path("out/copy")), buffer, stage);
    EXPECT_EQ(error.ErrorNumber(), c.error) << c.what;
    if (c.error == 0) {
      EXPECT_EQ(testing::ReadFile(dir.Path("out/copy")), data) << c.what;
      continue;
    }
    EXPECT_EQ(stage, kStageSourceOpened) << c.what;
    EXPECT_EQ(ListDir(dir.Path("out")), "") << c.what << ": nothing is left";
    // The medium took every byte it had room for before the refusal stood.
    EXPECT_EQ(fs.stored(), c.room) << c.what;
  }
}

}  // namespace
}  // namespace merlox
