#include "control/paths.h"

#include <gtest/gtest.h>

#include "control/command_text.h"
#include "testing/temp_dir.h"

namespace merlox {
namespace {

// Drive C over a directory whose current directory is "\data" (spelled in lower case on
// the host), drives A and B over empty directories.
class PathsTest : public ::testing::Test {
 protected:
  PathsTest() {
    testing::MakeDir(root_.Path("a"));
    testing::MakeDir(root_.Path("b"));
    testing::MakeDir(root_.Path("c"));
    testing::MakeDir(root_.Path("c/data"));
    testing::MakeDir(root_.Path("c/data/sub"));
    testing::Shell("ln -s data " + root_.Path("c/link"));
    std::map<char, host::DriveSetting> map = {{'A', {root_.Path("a"), std::nullopt}},
                                              {'B', {root_.Path("b"), std::nullopt}},
                                              {'C', {root_.Path("c"), std::nullopt}}};
    drives_ = std::make_unique<host::Drives>(&fs_, map, root_.Path("c/data"));
    dos_ = Dos{&fs_, drives_.get(), &error_};
  }

  testing::TempDir root_;
  host::PosixFileSystem fs_;
  std::unique_ptr<host::Drives> drives_;
  ErrorState error_;
  Dos dos_{};
};

TEST_F(PathsTest, ResolvesSourceDestinationAndFirstOption) {
  struct Case {
    std::string text;
    std::string source;
    std::string destination;
    int firstOption;
  };
  const Case cases[] = {
      {"A: B:", "A:*.*", "B:\\", 3},
      {"A:*.DOC \\SAVE /V", "A:*.DOC", "C:\\SAVE", 3},
      {"C:\\WORK\\ D:\\OLD", "C:\\WORK\\*.*", "D:\\OLD", 3},
      {"A:*.* /V", "A:*.*", "C:\\data", 2},
      {"A:*.*", "A:*.*", "C:\\data", 2},
      {"A:*.*/V", "A:*.*", "C:\\data\\V", 3},
      {"A:\\ \\", "A:\\*.*", "C:\\", 3},
      {"A: C:", "A:*.*", "C:\\data", 3},
      {"A: BACKUP", "A:*.*", "C:\\data\\BACKUP", 3},
      {"A: ..\\OLD", "A:*.*", "C:\\OLD", 3},
      {"A: ..\\..\\..\\X", "A:*.*", "C:\\X", 3},
      {"A: .\\NEW\\ /V", "A:*.*", "C:\\data\\NEW\\", 3},
      {"A: ..", "A:*.*", "C:\\", 3},
      {"A: B:SUB", "A:*.*", "B:SUB", 3},
      {"*.* SUB", "*.*", "C:\\data\\SUB", 3},
      {"", "", "C:\\data", 2},
      // A source that names a directory means every file in it, found without regard to
      // case; a name that is no directory, or a pattern, stays as typed.
      {"SUB A:", "SUB\\*.*", "A:\\", 3},
      {"C:\\DATA A:", "C:\\DATA\\*.*", "A:\\", 3},
      {"C:\\LINK\\SUB A:", "C:\\LINK\\SUB\\*.*", "A:\\", 3},
      {"NONE A:", "NONE", "A:\\", 3},
      {"SU? A:", "SU?", "A:\\", 3},
  };
  for (const Case& c : cases) {
    RunPaths paths;
    std::string refusal;
    EXPECT_TRUE(ResolvePaths(dos_, ArgumentList(c.text), paths, refusal)) << c.text;
    EXPECT_EQ(paths.sourceSpec, c.source) << c.text;
    EXPECT_EQ(paths.destinationPath, c.destination) << c.text;
    EXPECT_EQ(paths.firstOption, c.firstOption) << c.text;
    EXPECT_EQ(refusal, "") << c.text;
  }
}

TEST_F(PathsTest, RefusesACopyOntoItselfAndAnUnreadableDirectory) {
  struct Case {
    std::string text;
    std::string refusal;
  };
  const std::string same = "File cannot be copied onto itself - Source same as Destination";
  const Case cases[] = {
      {"*.* *.*", same},
      {"X X /Q", same},
      {"*.*", same},                       // the current directory into itself
      {"*.* .", same},
      {"C:\\DATA\\*.* \\DATA", same},      // another spelling of the same directory
      {"C:\\DATA\\ C:\\data\\", same},
      {"*.TXT \\LINK", same},              // a link to the same directory
      {"SUB\\*.* \\DATA\\SUB\\..\\SUB", same},
      {"A:*.* Q:", "Invalid drive spec"},
      {"A:*.* /Q:", ""},                   // no destination: the options start at Q:
  };
  for (const Case& c : cases) {
    RunPaths paths;
    std::string refusal;
    EXPECT_EQ(ResolvePaths(dos_, ArgumentList(c.text), paths, refusal), c.refusal.empty())
        << c.text;
    EXPECT_EQ(refusal, c.refusal) << c.text;
  }
}

TEST_F(PathsTest, DifferentDirectoriesAndMissingOnesAreLeftToTheCopyRun) {
  const char* texts[] = {"*.* SUB", "C:\\DATA\\SUB\\*.* \\DATA", "*.* C:\\NOWHERE",
                         "NOWHERE\\*.* NOWHERE"};
  for (const char* text : texts) {
    RunPaths paths;
    std::string refusal;
    EXPECT_TRUE(ResolvePaths(dos_, ArgumentList(text), paths, refusal)) << text;
  }
}

}  // namespace
}  // namespace merlox
