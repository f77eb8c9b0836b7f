/*
 * Pins the message texts, the two code tables and the way from an errno value to an error number.
 * The expected tables are written out again here, so a change to a table in the code has to be
 * made here as well. No file system is needed: the last test feeds errno values to TranslateErrno
 * and passes the result through a DosOperation, as the real operations do.
 */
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
  // ErrorText returns a std::string, so the comparison is of characters, not of pointers. In the
  // last row 65589 keeps its low 16 bits, 53.
  for (const Case& c : cases) EXPECT_EQ(ErrorText(c.number), c.text) << c.number;
}

TEST(ErrorTableTest, ConditionCodes) {
  // The index is the condition code, so code 2 gives 53 and code 19 gives 64. Codes with 127 end
  // up as "Undefined error".
  const int expected[34] = {0,   127, 53, 76,  78,  75,  52,  127, 127, 127, 127, 127,
                            127, 127, 127, 77, 75,  74,  53,  64,  127, 61,  67,  62,
                            127, 127, 127, 83, 127, 127, 85,  86,  87,  127};
  for (int code = 0; code < 34; ++code) {
    EXPECT_EQ(ConditionErrorNumber(code), expected[code]) << code;
  }
  // 34 is the first code past the table. It and 200 both take the entry of code 33.
  EXPECT_EQ(ConditionErrorNumber(34), 127);
  EXPECT_EQ(ConditionErrorNumber(200), 127);
}

TEST(ErrorTableTest, DeviceCodes) {
  // Device codes have their own numbering: 2 is 71 here but 53 as a condition code.
  const int expected[14] = {70, 68, 71, 57, 57, 57, 57, 72, 57, 27, 25, 57, 57, 127};
  for (int code = 0; code < 14; ++code) {
    EXPECT_EQ(DeviceErrorNumber(code), expected[code]) << code;
  }
  // 99 is taken as 13, the last entry.
  EXPECT_EQ(DeviceErrorNumber(99), 127);
}

// The flag is not stored apart from the number, so storing 0 is what clears it.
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
  // Stands for the failure of an earlier operation; without it the clearing by the constructor
  // could not be seen.
  state.SetErrorNumber(61);
  {
    DosOperation op(state);
    EXPECT_FALSE(state.ErrorFlag()) << "an operation clears the error when it begins";
    EXPECT_TRUE(op.Request(host::DosCode::None()));
    EXPECT_FALSE(op.failed());
  }
  {
    // The block ends this operation before the last check, which shows that its destructor leaves
    // the number alone.
    DosOperation op(state);
    EXPECT_FALSE(op.Request(host::DosCode::Device(host::kDevWriteProtected)));
    EXPECT_EQ(state.ErrorNumber(), 70);
  }
  EXPECT_EQ(state.ErrorNumber(), 70) << "the number stays after the operation ends";
}

TEST(HostErrorTest, ErrnoTable) {
  struct Case {
    int err;
    host::Request request;
    int number;
  };
  using host::Request;
  // The same errno value can give different numbers by kind of request: ENOENT is 53 in general,
  // 76 for a directory and 71 for the root of a drive, while ENOSPC is 61 when writing and 67 when
  // creating. EIO is 25 for writing, creating and renaming, but 57 otherwise. A change to one rule
  // must keep the rows of the other kinds as they are.
  const Case cases[] = {
      {ENOENT, Request::kOther, 53},  {ENOTDIR, Request::kOther, 76},
      {ELOOP, Request::kOther, 76},   {EMFILE, Request::kOther, 78},
      {ENFILE, Request::kOther, 78},  {EACCES, Request::kOther, 75},
      {EPERM, Request::kOther, 75},   {EISDIR, Request::kOther, 75},
      {EBADF, Request::kOther, 52},   {ENAMETOOLONG, Request::kOther, 64},
      {EXDEV, Request::kOther, 74},   {EBUSY, Request::kOther, 86},
      {ETXTBSY, Request::kOther, 86}, {EAGAIN, Request::kOther, 85},
      {ENOSPC, Request::kWrite, 61},  {EDQUOT, Request::kWrite, 61},
      {EFBIG, Request::kWrite, 61},   {EROFS, Request::kWrite, 70},
      {ENXIO, Request::kOther, 71},   {ENODEV, Request::kOther, 71},
      {ENOMEDIUM, Request::kRead, 71}, {EIO, Request::kWrite, 25},
      {EIO, Request::kRead, 57},      {EIO, Request::kOther, 57},
      {EINVAL, Request::kOther, 127},
      // The rules of one kind of request, and what stays as the table says for it.
      {ENOSPC, Request::kCreate, 67},  {EDQUOT, Request::kCreate, 67},
      {EMLINK, Request::kCreate, 67},  {EACCES, Request::kCreate, 75},
      {EIO, Request::kCreate, 25},     {EROFS, Request::kCreate, 70},
      {EEXIST, Request::kRename, 75},  {EEXIST, Request::kOther, 127},
      {EIO, Request::kRename, 25},     {EXDEV, Request::kRename, 74},
      {ENOENT, Request::kDirectory, 76}, {ENOTDIR, Request::kDirectory, 76},
      {EACCES, Request::kDirectory, 75}, {ENOENT, Request::kDriveRoot, 71},
      {ENOTDIR, Request::kDriveRoot, 71}, {EACCES, Request::kDriveRoot, 75},
      {EMLINK, Request::kOther, 127},
  };
  // Each row gets a fresh state, so a number cannot carry over from the row before.
  for (const Case& c : cases) {
    ErrorState state;
    DosOperation op(state);
    // The return value is not needed: each row expects a number other than 0, and 127 is recorded
    // as a failure like the rest.
    op.Request(host::TranslateErrno(c.err, c.request));
    EXPECT_EQ(state.ErrorNumber(), c.number)
        << "errno " << c.err << " request " << static_cast<int>(c.request);
  }
}

}  // namespace
}  // namespace merlox
