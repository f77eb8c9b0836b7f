// Copies keep their source's time in every folder of a stick, through its FUSE driver,
// with and without a terminal: checked after the stick is plugged in again, when what it
// shows is what it holds. The destination folder is typed in capitals and the stick
// spells it in small letters: the run reaches it as the stick spells it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "testing/fuse_medium.h"
#include "testing/merlox_run.h"
#include "testing/temp_dir.h"
#include "testing/tmux_session.h"

namespace merlox {
namespace {

using testing::FuseMedium;

// Even seconds: FAT keeps a file's time to 2 seconds.
constexpr int64_t kFirstTime = 1588672800;

struct StickCase {
  FuseMedium::Kind kind;
  bool terminal;
};

class StickTimesEndToEndTest : public ::testing::TestWithParam<StickCase> {};

TEST_P(StickTimesEndToEndTest, EveryCopyInEveryFolderKeepsItsTime) {
  const StickCase c = GetParam();
  FuseMedium stick(c.kind, 64ull << 20);
  if (!stick.mounted()) GTEST_SKIP() << KindName(c.kind) << ": " << stick.why();
  testing::MakeDir(stick.Path("t3"));
  testing::TempDir work;
  std::vector<std::string> files;
  for (const char* dir : {"", "sub/", "sub/deeper/", "other/"}) {
    testing::MakeDirs(work.Path("src/") + dir);
    for (int i = 0; i < 10; ++i) {
      const std::string name = dir + std::string("c") + std::to_string(i) + ".txt";
      testing::WriteFile(work.Path("src/" + name), name);
      testing::SetMtime(work.Path("src/" + name), kFirstTime + 2 * static_cast<int64_t>(files.size()));
      files.push_back(name);
    }
  }
  testing::MerloxStart start;
  start.workingDir = work.path();
  start.args = {"src\\*.*", "A:\\T3", "/R"};
  start.env = {{"MERLOX_DRIVE_A", stick.path()}};
  if (c.terminal) {
    start.after = "printf 'AFTER-MARK\\n'";
    testing::MerloxRun run(start);
    ASSERT_TRUE(run.WaitFor("AFTER-MARK", 120)) << run.session().Capture();
    ASSERT_TRUE(run.WaitForExit(60)) << run.session().Capture();
    EXPECT_EQ(run.ExitStatus(), 0) << run.session().Capture();
  } else {
    const testing::HeadlessResult result = testing::RunHeadless(start);
    EXPECT_EQ(result.status, 0) << result.err;
  }

  ASSERT_TRUE(stick.Remount());
  EXPECT_EQ(testing::ListDir(stick.path()), "t3");
  std::string lost;
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string copy = stick.Path("t3/" + files[i]);
    struct stat st;
    if (::stat(copy.c_str(), &st) != 0 || testing::ReadFile(copy) != files[i] ||
        st.st_mtim.tv_sec != kFirstTime + 2 * static_cast<int64_t>(i)) {
      lost += " " + files[i];
    }
  }
  EXPECT_EQ(lost, "") << "of " << files.size();
}

INSTANTIATE_TEST_SUITE_P(
    Sticks, StickTimesEndToEndTest,
    ::testing::Values(StickCase{FuseMedium::Kind::kFat32, false},
                      StickCase{FuseMedium::Kind::kFat32, true},
                      StickCase{FuseMedium::Kind::kExfat, false},
                      StickCase{FuseMedium::Kind::kExfat, true}),
    [](const ::testing::TestParamInfo<StickCase>& stick) {
      return std::string(stick.param.kind == FuseMedium::Kind::kFat32 ? "Fat32" : "Exfat") +
             (stick.param.terminal ? "AtATerminal" : "Headless");
    });

}  // namespace
}  // namespace merlox
