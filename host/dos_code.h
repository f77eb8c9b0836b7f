#ifndef MERLOX_HOST_DOS_CODE_H_
#define MERLOX_HOST_DOS_CODE_H_

namespace merlox::host {

// A host failure in the program's own terms: an ordinary failure carries a condition code
// (0 to 33), a device failure a device code (0 to 13). The error state turns either into
// an error number by its tables.
struct DosCode {
  enum class Kind { kNone, kCondition, kDevice };
  Kind kind = Kind::kNone;
  int code = 0;

  bool ok() const { return kind == Kind::kNone; }
  static DosCode None() { return {}; }
  static DosCode Condition(int c) { return {Kind::kCondition, c}; }
  static DosCode Device(int c) { return {Kind::kDevice, c}; }
  bool operator==(const DosCode& o) const { return kind == o.kind && code == o.code; }
};

// Condition codes that the operations detect themselves.
constexpr int kCondFileNotFound = 2;
constexpr int kCondPathNotFound = 3;
constexpr int kCondAccessDenied = 5;
constexpr int kCondBadHandle = 6;
constexpr int kCondInvalidDrive = 15;
constexpr int kCondBadName = 19;
constexpr int kCondShortWrite = 21;
constexpr int kCondDirectoryFull = 22;
constexpr int kCondShortRead = 23;
constexpr int kCondBufferTooSmall = 27;
constexpr int kCondLocking = 30;
constexpr int kCondSharing = 31;
constexpr int kCondReadOnly = 32;
constexpr int kCondOther = 33;

// Device codes the host can report.
constexpr int kDevWriteProtected = 0;
constexpr int kDevNotReady = 2;
constexpr int kDevWriteFault = 10;
constexpr int kDevReadFault = 11;
constexpr int kDevGeneralFailure = 12;

// What a failed request was doing, for the errors whose meaning depends on it.
enum class Access { kRead, kWrite, kOther };

// Translates an errno value of a failed host request. ENOENT gives "file not found";
// a caller that knows a directory of the path is missing asks the drive map instead,
// which gives "path not found". 0 gives no failure.
DosCode TranslateErrno(int err, Access access = Access::kOther);

}  // namespace merlox::host

#endif  // MERLOX_HOST_DOS_CODE_H_
