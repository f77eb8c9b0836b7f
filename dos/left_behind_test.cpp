#include "dos/left_behind.h"

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dos/directory_record.h"
#include "dos/file_queries.h"
#include "testing/dos_fixture.h"
#include "testing/own_files.h"
#include "testing/temp_dir.h"

namespace merlox {
namespace {

using testing::DosPath;
using testing::ListDir;
using testing::ReadFile;
using testing::WriteFile;

using testing::OwnStem;

std::string Stem(int64_t pid) { return OwnStem(pid); }
// A process that ended.
const int64_t kEnded = testing::EndedProcessId();

struct LeftBehindTest : ::testing::Test {
  testing::TempDir dir;
  testing::DosWorld world;
  std::vector<std::string> notes;
  void TakeBack() {
    ReturnLeftBehind(world.dos, dir.path(), [this](const std::string& line) {
      notes.push_back(line);
    });
  }
};

// What an ended run left is taken back: each file set aside gets its name back where the
// name is free, and the temporaries and records that lost their file go. What a run
// that still runs made (this process), and the earlier build's names, which tell no
// maker, stay.
TEST_F(LeftBehindTest, WhatAnEndedRunLeftIsTakenBack) {
  const std::string ended = Stem(kEnded);
  const std::string running = Stem(::getpid());
  const std::string other = OwnStem(kEnded, "9z8y7x6w");
  WriteFile(dir.Path(ended + ".del.report.txt"), "the report");
  WriteFile(dir.Path(other + ".del"), "a long-named source");
  WriteFile(dir.Path(other + ".nam"), "notes of a long name.txt");
  WriteFile(dir.Path(ended + ".tmp"), "half a copy");
  WriteFile(dir.Path(OwnStem(kEnded, "5u4t3s2r") + ".nam"),
            "a name never set aside");
  WriteFile(dir.Path(running + ".tmp"), "a copy being written");
  WriteFile(dir.Path(running + ".del.busy.txt"), "a source being deleted");
  WriteFile(dir.Path(".~mxabcdefgh.tmp"), "an earlier build's copy");
  WriteFile(dir.Path("kept.txt"), "a file of the user's");
  TakeBack();
  EXPECT_EQ(notes, std::vector<std::string>{});
  EXPECT_EQ(ListDir(dir.path()), running + ".del.busy.txt " + running +
                                     ".tmp .~mxabcdefgh.tmp kept.txt notes of a long name.txt "
                                     "report.txt");
  EXPECT_EQ(ReadFile(dir.Path("report.txt")), "the report");
  EXPECT_EQ(ReadFile(dir.Path("notes of a long name.txt")), "a long-named source");
}

// A file whose name is taken by now, or whose name was lost with its record, stays
// under its hidden name, and the run says so.
TEST_F(LeftBehindTest, AFileThatCannotHaveItsNameBackStaysAndIsTold) {
  const std::string taken = Stem(kEnded) + ".del.report.txt";
  const std::string lost = OwnStem(kEnded, "9z8y7x6w") + ".del";
  WriteFile(dir.Path(taken), "the older report");
  WriteFile(dir.Path("report.txt"), "a newer report");
  WriteFile(dir.Path(lost), "a source whose name is lost");
  TakeBack();
  EXPECT_EQ(notes, (std::vector<std::string>{
                       "Source kept under a hidden name, its name is taken - " +
                           DosPath(dir.Path(taken)),
                       "Source kept under a hidden name, its name is lost - " +
                           DosPath(dir.Path(lost)),
                   }));
  EXPECT_EQ(ReadFile(dir.Path(taken)), "the older report");
  EXPECT_EQ(ReadFile(dir.Path("report.txt")), "a newer report");
  EXPECT_EQ(ReadFile(dir.Path(lost)), "a source whose name is lost");
}

// No listing shows the program's own hidden files, with or without hidden files, by a
// wildcard or by their very name.
TEST_F(LeftBehindTest, NoListingShowsTheProgramsOwnFiles) {
  WriteFile(dir.Path(Stem(::getpid()) + ".tmp"), "a copy being written");
  WriteFile(dir.Path(Stem(::getpid()) + ".del.a.txt"), "a source being deleted");
  WriteFile(dir.Path(".~mxabcdefgh.tmp"), "an earlier build's copy");
  WriteFile(dir.Path(".profile"), "hidden");
  WriteFile(dir.Path("a.txt"), "plain");
  const std::string all = DosPath(dir.path()) + "\\*.*";
  EXPECT_EQ(FileCount(world.dos, all), 2);
  std::vector<DirectoryRecord> records(8);
  uint64_t total = 0;
  const size_t listed = ReadDirectory(world.dos, all, total, records.data(), records.size());
  std::vector<std::string> names;
  for (size_t i = 0; i < listed; ++i) names.push_back(records[i].hostName);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".profile", "a.txt"}));
  EXPECT_FALSE(FileExists(world.dos, DosPath(dir.path()) + "\\.~mxabcdefgh.tmp"));
  // A name the run is about to write is still seen by the questions about a destination.
  EXPECT_TRUE(NamedFileExists(world.dos, DosPath(dir.path()) + "\\.~mxabcdefgh.tmp"));
}

}  // namespace
}  // namespace merlox
