/*
 * Checks the record builder byte by byte and then through its text accessors. A table pairs host
 * names, sizes, times and attributes with the whole expected 30-byte record, so a field that
 * shifts or spills over shows up as a mismatch. Times are mostly given as local calendar values,
 * because the builder writes local time.
 */
#include "dos/directory_record.h"

#include <ctime>

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace merlox {
namespace {

using testing::LocalSeconds;

TEST(MakeDirectoryRecordTest, FixedFieldsFromHostNameSizeAndTime) {
  struct Case {
    const char* text;
    std::string hostName;
    uint64_t size;
    int64_t mtime;
    int attribute;
    std::string fixed;  // all 30 bytes
  };
  // Each expected value is split into adjacent literals by field. The splits also end the hex
  // escapes: without one, "\x2A" followed by "11-23-15" would read the digits as part of the
  // escape. The explicit length 30 keeps the zero bytes, where a plain C string would stop at the
  // first.
  const Case cases[] = {
      {"no extension", "README", 12345, LocalSeconds(2001, 3, 9, 0, 5, 59), 0,
       std::string("README     " "\x39\x30\x00\x00" " 3-09-01" "12:05a" "\x00", 30)},
      {"short extension, noon", "AB.C", 0, LocalSeconds(2001, 3, 9, 12, 0), 0,
       std::string("AB      C  " "\x00\x00\x00\x00" " 3-09-01" "12:00p" "\x00", 30)},
      {"long name split at its last dot, size past 32 bits", "Quarterly report.final.docx",
       5000000000ull, LocalSeconds(2015, 11, 23, 14, 30), 1,
       std::string("Quarterldoc" "\x00\xF2\x05\x2A" "11-23-15" " 2:30p" "\x01", 30)},
      {"last year before 2000", "OLD.TXT", 1, LocalSeconds(1999, 12, 31, 23, 59), 0,
       std::string("OLD     TXT" "\x01\x00\x00\x00" "12-31-99" "11:59p" "\x00", 30)},
      {"2000, morning", "Y2K.DAT", 256, LocalSeconds(2000, 1, 1, 9, 7), 0,
       std::string("Y2K     DAT" "\x00\x01\x00\x00" " 1-01-00" " 9:07a" "\x00", 30)},
      {"before 1980 shows 1980-01-01 00:00", "ancient", 7, LocalSeconds(1975, 6, 15, 10, 0), 0,
       std::string("ancient    " "\x07\x00\x00\x00" " 1-01-80" "12:00a" "\x00", 30)},
      {"before the epoch", "epoch", 0, -1000000000, 0,
       std::string("epoch      " "\x00\x00\x00\x00" " 1-01-80" "12:00a" "\x00", 30)},
      {"after 2099 shows 2099-12-31 23:59", "future.bin", 0, LocalSeconds(2100, 1, 1, 0, 0), 0,
       std::string("future  bin" "\x00\x00\x00\x00" "12-31-99" "11:59p" "\x00", 30)},
      {"name that begins with its only dot", ".profile", 3, LocalSeconds(2010, 10, 10, 10, 10), 2,
       std::string("        pro" "\x03\x00\x00\x00" "10-10-10" "10:10a" "\x02", 30)},
      {"name that ends in a dot", "notes.", 0, LocalSeconds(2010, 1, 2, 13, 0), 0,
       std::string("notes      " "\x00\x00\x00\x00" " 1-02-10" " 1:00p" "\x00", 30)},
  };
  for (const Case& c : cases) {
    // The fixed 42 nanoseconds have no place in the 30 bytes, so they must come back unchanged in
    // their own field.
    DirectoryRecord record = MakeDirectoryRecord(c.hostName, c.size, c.mtime, 42, c.attribute);
    // Built with a length because the record has no terminator and may hold zero bytes.
    EXPECT_EQ(std::string(record.fixed, 30), c.fixed) << c.text;
    EXPECT_EQ(record.hostName, c.hostName) << c.text;
    EXPECT_EQ(record.size, c.size) << c.text;
    EXPECT_EQ(record.mtimeSec, c.mtime) << c.text;
    EXPECT_EQ(record.mtimeNsec, 42) << c.text;
    EXPECT_EQ(record.Attribute(), c.attribute) << c.text;
  }
}

TEST(MakeDirectoryRecordTest, AccessorsReadTheFixedFields) {
  // Hour 14 exercises both the 12-hour conversion and the leading space, giving " 2:30p";
  // attribute 3 sets the read-only and hidden bits together.
  DirectoryRecord record = MakeDirectoryRecord("AB.C", 0, LocalSeconds(2001, 3, 9, 14, 30), 0, 3);
  EXPECT_EQ(std::string(record.fixed, 11), "AB      C  ");
  EXPECT_EQ(record.DateText(), " 3-09-01");
  EXPECT_EQ(record.TimeText(), " 2:30p");
  EXPECT_EQ(record.Attribute(), 3);
}

}  // namespace
}  // namespace merlox
