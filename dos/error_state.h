#ifndef MERLOX_DOS_ERROR_STATE_H_
#define MERLOX_DOS_ERROR_STATE_H_

#include <string>

#include "host/dos_code.h"

namespace merlox {

// The one shared error state of the run. File-system operations clear it when they begin
// and record exactly one error number when they fail; every other operation leaves it
// alone, so after them ErrorFlag still describes the last file-system operation.
class ErrorState {
 public:
  // True when an error number is recorded.
  bool ErrorFlag() const { return number_ != 0; }
  int ErrorNumber() const { return number_; }
  // Stores any number unchanged; 0 clears the error.
  void SetErrorNumber(int number) { number_ = number; }

 private:
  int number_ = 0;
};

// The error numbers the program itself names; every other number comes from a failed
// host request (ErrorNumberOf) and is only shown.
constexpr int kErrorFileNotFound = 53;
constexpr int kErrorFileExists = 58;
constexpr int kErrorDiskFull = 61;
constexpr int kErrorInputPastEnd = 62;
constexpr int kErrorDriveNotReady = 71;
constexpr int kErrorMediaNotRecognised = 72;
constexpr int kErrorPathNotFound = 76;  // a directory of the path is missing

// Keeps the error number across a call that may set or clear it: construction notes the
// number, destruction puts it back, on every exit.
class KeptError {
 public:
  explicit KeptError(ErrorState& state) : state_(state), number_(state.ErrorNumber()) {}
  ~KeptError() { state_.SetErrorNumber(number_); }
  KeptError(const KeptError&) = delete;
  KeptError& operator=(const KeptError&) = delete;

 private:
  ErrorState& state_;
  const int number_;
};

// The message text of an error number: the table's text, "Undefined error" for any
// number it does not hold (0 and 127 included). Numbers are taken as unsigned 16-bit and
// 128 or more count as 127.
std::string ErrorText(int number);

// Error number of a condition code (0 to 33; anything above counts as 33).
int ConditionErrorNumber(int code);
// Error number of a device code (0 to 12; anything above counts as 13).
int DeviceErrorNumber(int code);
// The error number that a host result records (0 for no failure), without an error state.
int ErrorNumberOf(host::DosCode result);

// The request guard of one file-system operation: construction begins it (the error is
// cleared), destruction ends it, on every exit. Requests report through Request, which
// records a host failure in the error state and tells the operation to take its failure
// exit. Nothing ever prompts: device failures are recorded like any other.
class DosOperation {
 public:
  explicit DosOperation(ErrorState& state) : state_(state) { state_.SetErrorNumber(0); }
  ~DosOperation() = default;
  DosOperation(const DosOperation&) = delete;
  DosOperation& operator=(const DosOperation&) = delete;

  // Records a host result; true when the request succeeded.
  bool Request(host::DosCode result);
  void SetErrorFromCondition(int code);
  bool failed() const { return state_.ErrorFlag(); }
  ErrorState& state() { return state_; }

 private:
  ErrorState& state_;
};

}  // namespace merlox

#endif  // MERLOX_DOS_ERROR_STATE_H_
