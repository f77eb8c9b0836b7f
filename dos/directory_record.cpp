/*
 * Builds the fixed 30-byte record of one directory entry and keeps the full name, size and time
 * beside it. The modification time is first turned into local calendar parts held within 1980 to
 * 2099, then written as text. Fields sit at set offsets with no terminators, so each write must
 * keep its exact width.
 */
#include "dos/directory_record.h"

#include <cstring>
#include <ctime>

#include "host/local_time.h"

namespace merlox {

namespace {

// The parts of a time stamp that the record shows.
struct Stamp {
  int year, month, day, hour, minute;
};

constexpr Stamp kEarliest{1980, 1, 1, 0, 0};
constexpr Stamp kLatest{2099, 12, 31, 23, 59};

Stamp LocalStamp(int64_t sec) {
  std::tm local;
  // With no calendar parts to compare, the sign of the seconds picks the bound.
  if (!host::LocalTime(sec, &local)) return sec < 0 ? kEarliest : kLatest;
  int year = local.tm_year + 1900;
  if (year < 1980) return kEarliest;
  if (year > 2099) return kLatest;
  return Stamp{year, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min};
}

// Two digits of `value` at `at`; a leading zero becomes a space when asked.
void PutTwoDigits(char* at, int value, bool spaceForZero) {
  // Fits values 0 to 99; 100 would put ':' in the first place.
  at[0] = (value / 10 == 0 && spaceForZero) ? ' ' : static_cast<char>('0' + value / 10);
  at[1] = static_cast<char>('0' + value % 10);
}

}  // namespace

DirectoryRecord MakeDirectoryRecord(const std::string& hostName, uint64_t size,
                                    int64_t mtimeSec, int64_t mtimeNsec, int attribute) {
  DirectoryRecord record;
  record.hostName = hostName;
  record.size = size;
  record.mtimeSec = mtimeSec;
  record.mtimeNsec = mtimeNsec;

  char* fixed = record.fixed;
  // Spaces go in first, so the copies below leave short parts padded.
  std::memset(fixed, ' ', 11);
  // Long host names: the first 8 characters before the last dot, the first 3 after it.
  size_t dot = hostName.rfind('.');
  std::string name = dot == std::string::npos ? hostName : hostName.substr(0, dot);
  std::string extension = dot == std::string::npos ? "" : hostName.substr(dot + 1);
  std::memcpy(fixed, name.data(), name.size() < 8 ? name.size() : 8);
  std::memcpy(fixed + 8, extension.data(), extension.size() < 3 ? extension.size() : 3);

  // Keeps the size modulo 2^32: 5000000000 becomes 705032704, stored as 00 F2 05 2A.
  uint32_t low = static_cast<uint32_t>(size);
  for (int i = 0; i < 4; ++i) fixed[11 + i] = static_cast<char>((low >> (8 * i)) & 0xFF);

  Stamp stamp = LocalStamp(mtimeSec);
  PutTwoDigits(fixed + 15, stamp.month, true);
  fixed[17] = '-';
  PutTwoDigits(fixed + 18, stamp.day, false);
  fixed[20] = '-';
  PutTwoDigits(fixed + 21, stamp.year < 2000 ? stamp.year - 1900 : stamp.year - 2000, false);
  // Hours 0 and 12 both show as 12, and 14 shows as 2.
  int hour12 = stamp.hour % 12 == 0 ? 12 : stamp.hour % 12;
  PutTwoDigits(fixed + 23, hour12, true);
  fixed[25] = ':';
  PutTwoDigits(fixed + 26, stamp.minute, false);
  fixed[28] = stamp.hour < 12 ? 'a' : 'p';
  fixed[29] = static_cast<char>(attribute & 0xFF);
  return record;
}

}  // namespace merlox
