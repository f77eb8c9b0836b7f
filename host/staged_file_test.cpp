#include "host/staged_file.h"

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "host/dos_path.h"
#include "testing/fault_file_system.h"
#include "testing/temp_dir.h"

namespace merlox::host {
namespace {

using testing::Exists;
using testing::MakeDir;
using testing::ReadFile;
using testing::TempDir;

// An unnamed copy made in one directory and named in another of its tree, and every
// directory it must not be named in.
TEST(StagedFileMoveTest, AnUnnamedCopyIsNamedBelowItsDirectoryOnItsFileSystemOnly) {
  TempDir tmp;
  MakeDir(tmp.Path("sub"));
  MakeDir(tmp.Path("sub/deeper"));
  MakeDir(tmp.Path("beside"));
  testing::ScratchMount other("64k");
  struct Case {
    const char* label;
    std::function<std::string()> madeIn;  // the directory the copy is made in
    std::function<std::string()> target;  // the one it is to be named in
    bool hiddenOnly;                      // the file system has no unnamed files
    bool moves;
  };
  const Case cases[] = {
      {"a directory below", [&] { return tmp.path(); }, [&] { return tmp.Path("sub"); }, false, true},
      {"two levels below", [&] { return tmp.path(); }, [&] { return tmp.Path("sub/deeper"); }, false,
       true},
      {"a directory beside", [&] { return tmp.Path("sub"); }, [&] { return tmp.Path("beside"); },
       false, false},
      {"a name that only begins the same", [&] { return tmp.Path("sub"); },
       [&] { return tmp.Path("subway"); }, false, false},
      {"a directory not there", [&] { return tmp.path(); }, [&] { return tmp.Path("missing"); },
       false, false},
      {"a file with a hidden name", [&] { return tmp.path(); }, [&] { return tmp.Path("sub"); }, true,
       false},
      {"another file system below", [&] { return DirectoryOfHostPath(other.path()); },
       [&] { return other.path(); }, false, false},
  };
  MakeDir(tmp.Path("subway"));
  for (const Case& c : cases) {
    if (!other.mounted() && std::string(c.label) == "another file system below") continue;
    testing::FaultFileSystem fs;
    if (c.hiddenOnly) fs.Fail(testing::FsCall::kOpenUnnamed, EOPNOTSUPP);
    StagedFile file(&fs);
    ASSERT_EQ(file.Create(c.madeIn(), 0644, false), 0) << c.label;
    size_t done = 0;
    ASSERT_EQ(file.Write("moved", 5, &done), 0) << c.label;
    EXPECT_EQ(file.MoveTo(c.target()), c.moves) << c.label;
    // What did not move is abandoned where it was made (nothing is left there).
    if (!c.moves) continue;
    ASSERT_EQ(file.Commit("copy.txt", 1000000000, 0, false), 0) << c.label;
    EXPECT_EQ(ReadFile(JoinHostPath(c.target(), "copy.txt")), "moved") << c.label;
    EXPECT_FALSE(Exists(JoinHostPath(c.madeIn(), "copy.txt"))) << c.label;
    std::remove(JoinHostPath(c.target(), "copy.txt").c_str());
  }
}

}  // namespace
}  // namespace merlox::host
