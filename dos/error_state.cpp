/*
 * Turns host results into the program's error numbers, and those numbers into message texts.
 * DosOperation::Request hands a result to ErrorNumberOf, which picks the condition or the device
 * table by its kind, and the number found is stored in the shared ErrorState. ErrorText works from
 * the number alone, so it can be called at any later time.
 */
#include "dos/error_state.h"

#include <cstdint>

namespace merlox {
namespace {

struct Message {
  int number;
  const char* text;
};

// Searched from the top by number, so the order is free, but of two entries with one number only
// the first would be found.
const Message kMessages[] = {
    {7, "Out of memory"},
    {14, "Out of string space"},
    {25, "Device fault"},
    {27, "Out of paper"},
    {52, "Bad file number"},
    {53, "File not found"},
    {57, "Device I/O error"},
    {58, "File already exists"},
    {61, "Disk is full"},
    {62, "Input past end"},
    {64, "Bad filename"},
    {67, "Directory is full"},
    {68, "Device unavailable"},
    {70, "Write protect violation"},
    {71, "Drive not ready"},
    {72, "Disk media error"},
    {73, "Network not installed"},
    {74, "Rename across disks"},
    {75, "Access denied"},
    {76, "Path not found"},
    {77, "Invalid drive spec"},
    {78, "Too many handles"},
    {79, "Bad FAT image"},
    {80, "Invalid time data"},
    {81, "Invalid date data"},
    {82, "Invalid parameter"},
    {83, "Buffer too small"},
    {84, "Current directory renamed"},
    {85, "Locking conflict"},
    {86, "Sharing conflict"},
    {87, "Read-only conflict"},
    {100, "Insufficient number of elements"},
};

// Error number by condition code 0 to 33.
const int kConditionErrors[34] = {
    0,   127, 53,  76,  78,  75,  52,  127, 127, 127,  // 0-9
    127, 127, 127, 127, 127, 77,  75,  74,  53,  64,   // 10-19
    127, 61,  67,  62,  127, 127, 127, 83,  127, 127,  // 20-29
    85,  86,  87,  127,                                // 30-33
};

// Error number by device code 0 to 13.
const int kDeviceErrors[14] = {70, 68, 71, 57, 57, 57, 57, 72, 57, 27, 25, 57, 57, 127};

}  // namespace

std::string ErrorText(int number) {
  // The cast keeps the low 16 bits: -5 becomes 65531, which then counts as 127 and has no entry.
  unsigned value = static_cast<uint16_t>(number);
  if (value >= 128) value = 127;
  for (const Message& m : kMessages) {
    if (static_cast<unsigned>(m.number) == value) return m.text;
  }
  return "Undefined error";
}

int ConditionErrorNumber(int code) {
  // Negative codes also take the last entry, so the index stays within the table.
  if (code < 0 || code > 33) code = 33;
  return kConditionErrors[code];
}

int DeviceErrorNumber(int code) {
  if (code < 0 || code > 13) code = 13;
  return kDeviceErrors[code];
}

int ErrorNumberOf(host::DosCode result) {
  switch (result.kind) {
    case host::DosCode::Kind::kNone:
      return 0;
    case host::DosCode::Kind::kCondition:
      return ConditionErrorNumber(result.code);
    case host::DosCode::Kind::kDevice:
      return DeviceErrorNumber(result.code);
  }
  return 0;
}

bool DosOperation::Request(host::DosCode result) {
  // A success leaves the state as it is, so it does not wipe a number recorded earlier in the same
  // operation.
  if (result.kind == host::DosCode::Kind::kNone) return true;
  state_.SetErrorNumber(ErrorNumberOf(result));
  return false;
}

// For refusals the operation finds itself. It takes a condition code, not an error number: 2 is
// stored as 53.
void DosOperation::SetErrorFromCondition(int code) {
  state_.SetErrorNumber(ConditionErrorNumber(code));
}

}  // namespace merlox
