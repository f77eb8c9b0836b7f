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

// Condition codes.
constexpr int kCondFileNotFound = 2;
constexpr int kCondPathNotFound = 3;
constexpr int kCondTooManyOpenFiles = 4;
constexpr int kCondAccessDenied = 5;
constexpr int kCondBadHandle = 6;
constexpr int kCondInvalidDrive = 15;
constexpr int kCondNotSameDevice = 17;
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

// What a failed host request was doing, for the errno values whose meaning depends on it.
enum class Request {
  kOther,      // anything below: EIO is a general failure
  kRead,       // reading a file's data: EIO is a read fault
  kWrite,      // writing, flushing or removing: EIO is a write fault
  kCreate,     // creating a new entry: no room for one (ENOSPC, EDQUOT, EMLINK) is
               // "directory is full", a name refused (EINVAL, EILSEQ) a bad name;
               // otherwise as a write
  kRename,     // renaming without replacing: an entry of the new name (EEXIST) is access
               // denied; otherwise as a write
  kDirectory,  // reaching a directory of a path: a missing one (ENOENT) is "path not found"
  kDriveRoot,  // reaching a drive's own directory: a missing one (ENOENT, ENOTDIR) is a
               // drive that is not ready, its medium not there
};

// Translates an errno value of a failed host request of kind `request` into the
// program's code; 0 gives no failure. Every rule that turns an errno value into a code
// is here, the ones that depend on the request included.
DosCode TranslateErrno(int err, Request request = Request::kOther);

}  // namespace merlox::host

#endif  // MERLOX_HOST_DOS_CODE_H_
