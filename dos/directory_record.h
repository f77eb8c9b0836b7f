#ifndef MERLOX_DOS_DIRECTORY_RECORD_H_
#define MERLOX_DOS_DIRECTORY_RECORD_H_

#include <cstdint>
#include <string>

namespace merlox {

// Attribute bits of a record.
constexpr int kAttrReadOnly = 0x01;
constexpr int kAttrHidden = 0x02;
constexpr int kAttrSystem = 0x04;
constexpr int kAttrArchive = 0x20;

// One directory entry: the fixed 30-byte record (name 8, extension 3, size 4 low word
// first, date text "mm-dd-yy" with a space for a leading month zero, time text "hh:mma"
// or "p" with a space for a leading hour zero, attribute byte), and what the host adds:
// the full host name, the full 64-bit size and the modification time.
struct DirectoryRecord {
  char fixed[30] = {};
  std::string hostName;
  uint64_t size = 0;
  int64_t mtimeSec = 0;
  int64_t mtimeNsec = 0;
  // The error number of a listed file whose status could not be read (an I/O error,
  // access denied); 0 for every file that could be examined. Such a record holds the
  // name only: size 0, no time, no attributes.
  int statusError = 0;
  // The file the listing found (through a link: the file it leads to), by its device and
  // inode number; 0 when not known.
  uint64_t device = 0;
  uint64_t inode = 0;
  // A listed name that holds a "\": no DOS path can name the file, so it is reported and
  // not copied. Such a record holds the name only, as one that could not be examined.
  bool nameHoldsBackslash = false;

  std::string DateText() const { return std::string(fixed + 15, 8); }
  std::string TimeText() const { return std::string(fixed + 23, 6); }
  int Attribute() const { return static_cast<unsigned char>(fixed[29]); }
};

// Fills the record from a host name, size, modification time (local time is used; times
// before 1980 show as 1 January 1980 00:00, after 2099 as 31 December 2099 23:59) and
// attribute byte.
DirectoryRecord MakeDirectoryRecord(const std::string& hostName, uint64_t size,
                                    int64_t mtimeSec, int64_t mtimeNsec, int attribute);

}  // namespace merlox

#endif  // MERLOX_DOS_DIRECTORY_RECORD_H_
