/*
 * Checks the run's memory without touching a disk: written files by identity, written names by
 * directory, and the single kept search. Each test builds its own memory, so nothing carries over.
 */
#include "dos/run_memory.h"

#include <gtest/gtest.h>

namespace merlox {
namespace {

// Sets just the two fields that form the key of a written file; the rest of the status plays no
// part.
host::FileStat Identity(uint64_t device, uint64_t inode) {
  host::FileStat st;
  st.device = device;
  st.inode = inode;
  return st;
}

TEST(RunMemoryTest, AWrittenFileIsKnownByItsDeviceAndInode) {
  RunMemory memory;
  memory.NoteWritten(Identity(1, 7));
  EXPECT_TRUE(memory.WrittenThisRun(Identity(1, 7)));
  EXPECT_FALSE(memory.WrittenThisRun(Identity(2, 7))) << "same inode on another device";
  EXPECT_FALSE(memory.WrittenThisRun(Identity(1, 8)));
}

// The names written are kept per directory, for a later name that differs only in case.
TEST(RunMemoryTest, WrittenNamesAreFoundByTheirOtherSpellings) {
  RunMemory memory;
  memory.NoteWrittenName("/stick", "report.txt");
  memory.NoteWrittenName("/stick", "notes.txt");
  // The same name in another directory must not turn up in the answers for "/stick".
  memory.NoteWrittenName("/other", "REPORT.TXT");
  EXPECT_EQ(memory.WrittenSpellings("/stick", "REPORT.TXT"),
            std::vector<std::string>{"report.txt"});
  EXPECT_EQ(memory.WrittenSpellings("/stick", "Report.Txt"),
            std::vector<std::string>{"report.txt"});
  EXPECT_TRUE(memory.WrittenSpellings("/stick", "report.txt").empty()) << "itself";
  EXPECT_TRUE(memory.WrittenSpellings("/stick", "report.doc").empty());
  EXPECT_TRUE(memory.WrittenSpellings("/nowhere", "REPORT.TXT").empty());
  // Clears the names together with the identities, so the lookup that succeeded above now finds
  // nothing.
  memory.ForgetWritten();
  EXPECT_TRUE(memory.WrittenSpellings("/stick", "REPORT.TXT").empty()) << "after a disk change";
}

// A kept search serves one later search of the same directory, pattern and listing.
TEST(RunMemoryTest, AKeptSearchServesOneMatchingSearch) {
  struct Case {
    const char* text;
    const char* dir;
    const char* pattern;
    uint64_t generation;
    bool served;
  };
  const Case cases[] = {
      {"the same search", "/d", "*.TXT", 3, true},
      {"another directory", "/e", "*.TXT", 3, false},
      {"another pattern", "/d", "*.*", 3, false},
      {"the listing read again", "/d", "*.TXT", 4, false},
  };
  for (const Case& c : cases) {
    // Made anew for each case, because a served search empties the memory.
    RunMemory memory;
    // The second entry carries error 5 to show that a failed status read is kept with its name.
    memory.KeepScan({"/d", "*.TXT", 3, {{"A.TXT", 0, {}}, {"B.TXT", 5, {}}}});
    RunMemory::Scan scan;
    ASSERT_EQ(memory.TakeScan(c.dir, c.pattern, c.generation, &scan), c.served) << c.text;
    if (!c.served) continue;
    ASSERT_EQ(scan.results.size(), 2u) << c.text;
    EXPECT_EQ(scan.results[1].name, "B.TXT") << c.text;
    EXPECT_EQ(scan.results[1].err, 5) << c.text;
    // The same key fails now: the first call moved the search out and left an empty one with
    // generation 0.
    EXPECT_FALSE(memory.TakeScan(c.dir, c.pattern, c.generation, &scan)) << "served once";
  }
}

}  // namespace
}  // namespace merlox
