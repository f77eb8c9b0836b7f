#include "dos/error_state.h"

#include <cerrno>

#include <gtest/gtest.h>

namespace merlox {
namespace {

TEST(ErrorTextTest, Table) {
  struct Case {
    int number;
    const char* text;
  };
  const Case cases[] = {
      {7, "Out of memory"},        {14, "Out of string space"},
      {25, "Device fault"},        {27, "Out of paper"},
      {52, "Bad file number"},     {53, "File not found"},
      {57, "Device I/O error"},    {58, "File already exists"},
      {61, "Disk is full"},        {62, "Input past end"},
      {64, "Bad filename"},        {67, "Directory is full"},
      {68, "Device unavailable"},  {70, "Write protect violation"},
      {71, "Drive not ready"},     {72, "Disk media error"},
      {73, "Network not installed"}, {74, "Rename across disks"},
      {75, "Access denied"},       {76, "Path not found"},
      {77, "Invalid drive spec"},  {78, "Too many handles"},
      {79, "Bad FAT image"},       {80, "Invalid time data"},
      {81, "Invalid date data"},   {82, "Invalid parameter"},
      {83, "Buffer too small"},    {84, "Current directory renamed"},
      {85, "Locking conflict"},    {86, "Sharing conflict"},
      {87, "Read-only conflict"},  {100, "Insufficient number of elements"},
      // Numbers outside the table, and those taken as 127.
      {0, "Undefined error"},      {1, "Undefined error"},
      {127, "Undefined error"},    {128, "Undefined error"},
      {255, "Undefined error"},    {-5, "Undefined error"},
      {65536 + 53, "File not found"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorText(c.number), c.text) << c.number;
}

TEST(ErrorTableTest, ConditionCodes) {
  const int expected[34] = {0,   127, 53, 76,  78,  75,  52,  127, 127, 127, 127, 127,
                            127, 127, 127, 77, 75,  74,  53,  64,  127, 61,  67,  62,
                            127, 127, 127, 83, 127, 127, 85,  86,  87,  127};
  for (int code = 0; code < 34; ++code) {
    EXPECT_EQ(ConditionErrorNumber(code), expected[code]) << code;
  }
  EXPECT_EQ(ConditionErrorNumber(34), 127);
  EXPECT_EQ(ConditionErrorNumber(200), 127);
}

TEST(ErrorTableTest, DeviceCodes) {
  const int expected[14] = {70, 68, 71, 57, 57, 57, 57, 72, 57, 27, 25, 57, 57, 127};
  for (int code = 0; code < 14; ++code) {
    EXPECT_EQ(DeviceErrorNumber(code), expected[code]) << code;
  }
  EXPECT_EQ(DeviceErrorNumber(99), 127);
}

TEST(ErrorStateTest, FlagFollowsNumber) {
  ErrorState state;
  EXPECT_FALSE(state.ErrorFlag());
  state.SetErrorNumber(53);
  EXPECT_TRUE(state.ErrorFlag());
  EXPECT_EQ(state.ErrorNumber(), 53);
  state.SetErrorNumber(0);
  EXPECT_FALSE(state.ErrorFlag());
}

TEST(DosOperationTest, BeginClearsAndRequestRecordsOneNumber) {
  ErrorState state;
  state.SetErrorNumber(61);
  {
    DosOperation op(state);
    EXPECT_FALSE(state.ErrorFlag()) << "an operation clears the error when it begins";
    EXPECT_TRUE(op.Request(host::DosCode::None()));
    EXPECT_FALSE(op.failed());
  }
  {
    DosOperation op(state);
    EXPECT_FALSE(op.Request(host::DosCode::Device(host::kDevWriteProtected)));
    EXPECT_EQ(state.ErrorNumber(), 70);
  }
  EXPECT_EQ(state.ErrorNumber(), 70) << "the number stays after the operation ends";
}

TEST(HostErrorTest, ErrnoTable) {
  struct Case {
    int err;
    host::Access access;
    int number;
  };
  using host::Access;
  const Case cases[] = {
      {ENOENT, Access::kOther, 53},  {ENOTDIR, Access::kOther, 76},
      {ELOOP, Access::kOther, 76},   {EMFILE, Access::kOther, 78},
      {ENFILE, Access::kOther, 78},  {EACCES, Access::kOther, 75},
      {EPERM, Access::kOther, 75},   {EISDIR, Access::kOther, 75},
      {EBADF, Access::kOther, 52},   {ENAMETOOLONG, Access::kOther, 64},
      {EXDEV, Access::kOther, 74},   {EBUSY, Access::kOther, 86},
      {ETXTBSY, Access::kOther, 86}, {EAGAIN, Access::kOther, 85},
      {ENOSPC, Access::kWrite, 61},  {EDQUOT, Access::kWrite, 61},
      {EFBIG, Access::kWrite, 61},   {EROFS, Access::kWrite, 70},
      {ENXIO, Access::kOther, 71},   {ENODEV, Access::kOther, 71},
      {ENOMEDIUM, Access::kRead, 71}, {EIO, Access::kWrite, 25},
      {EIO, Access::kRead, 57},      {EIO, Access::kOther, 57},
      {EINVAL, Access::kOther, 127},
  };
  for (const Case& c : cases) {
    ErrorState state;
    DosOperation op(state);
    op.Request(host::TranslateErrno(c.err, c.access));
    EXPECT_EQ(state.ErrorNumber(), c.number) << "errno " << c.err;
  }
}

}  // namespace
}  // namespace merlox
