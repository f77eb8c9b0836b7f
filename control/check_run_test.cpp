#include "control/check_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "dos/checksum_list.h"
#include "testing/fault_file_system.h"
#include "testing/memory_terminal.h"
#include "testing/temp_dir.h"

namespace merlox {
namespace {

using testing::FsCall;
using testing::PutFile;
using testing::TempDir;

std::string HexOf(const std::string& content) {
  return host::HexDigits(host::Sha256Of(content.data(), content.size()));
}

// A clock on which every reading is 300 ms after the one before: each chance to draw the
// progress line draws it.
class SteppingClock : public host::Clock {
 public:
  void Sleep(double) override {}
  double Now() const override { return now_ += 300; }

 private:
  mutable double now_ = 0;
};

class CheckRunTest : public ::testing::Test {
 protected:
  CheckRunTest()
      : drives_(&fs_, {{'C', {"/", std::nullopt}}, {'A', {dir_.path(), std::nullopt}}}, "/") {}

  // Runs the check of `dirs` with `jobs` workers; its standard output is out_, its lines
  // on standard error err_.
  int Check(const std::vector<std::string>& dirs, int jobs = 4,
            host::ProgressLine* progress = nullptr) {
    out_.str("");
    err_.clear();
    CheckOutput output;
    output.out = &out_;
    output.error = [this](const std::string& text) { err_.push_back(text); };
    output.progress = progress;
    return RunCheck(dirs, fs_, drives_, clock_, jobs, output);
  }
  // The list of the files given, as sha256sum writes it.
  void List(const std::vector<std::pair<std::string, std::string>>& files,
            const std::string& extra = "") {
    std::string list;
    for (const auto& [path, content] : files) {
      PutFile(dir_.Path(path), content);
      list += ChecksumLine(HexOf(content), path);
    }
    testing::WriteFile(dir_.Path("MX.SHA256"), list + extra);
  }

  TempDir dir_;
  testing::FaultFileSystem fs_;
  host::Drives drives_;
  SteppingClock clock_;
  std::ostringstream out_;
  std::vector<std::string> err_;
};

TEST_F(CheckRunTest, EveryListedFileInItsWordsThenTheUnlistedThenTheSummary) {
  List({{"a.txt", "alpha"},
        {"sub/deep/b.bin", std::string(3 << 20, 'b')},
        {"changed.doc", "before"},
        {"gone.jpg", "jpeg"},
        {"name\nwith\x1B" "controls", "c"},
        {"back\\slash", "d"},
        {"spaced name.txt", ""}},
       "# kept by hand\n" + std::string(64, 'z') + "  bad.txt\n");
  PutFile(dir_.Path("changed.doc"), "after!");
  ::unlink(dir_.Path("gone.jpg").c_str());
  PutFile(dir_.Path("added.txt"), "new");
  PutFile(dir_.Path("sub/new dir/x"), "new");
  ASSERT_EQ(::symlink("a.txt", dir_.Path("link").c_str()), 0);
  ASSERT_EQ(::symlink("sub", dir_.Path("dirlink").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir_.Path("fifo").c_str(), 0644), 0);

  const std::string d = dir_.path() + "/";
  EXPECT_EQ(Check({dir_.path()}), 1);
  EXPECT_EQ(out_.str(), d + "a.txt: OK\n" +
                            d + "sub/deep/b.bin: OK\n" +
                            d + "changed.doc: FAILED\n" +
                            d + "gone.jpg: FAILED open or read\n" +
                            d + "name^Jwith^[controls: OK\n" +
                            d + "back\\slash: OK\n" +
                            d + "spaced name.txt: OK\n" +
                            d + "added.txt: not in the list\n" +
                            d + "link: not in the list\n" +
                            d + "sub/new dir/x: not in the list\n" +
                            "8 files checked: 5 OK, 2 failed, 1 missing, 3 not in the list\n");
  EXPECT_EQ(err_, std::vector<std::string>{d + "MX.SHA256: 9: improperly formatted SHA256 "
                                               "checksum line"});

  // coreutils' sha256sum -c gives every listed file the same word (the line that names no
  // file it only warns about).
  std::string words;
  for (const char* word : {": OK", ": FAILED", ": FAILED open or read"}) {
    words += testing::ShellOutput("cd '" + dir_.path() +
                                  "' && sha256sum -c MX.SHA256 2>/dev/null | grep -c '" +
                                  word + "$'");
  }
  EXPECT_EQ(words, "5\n1\n1\n");
}

// The files are read from the device, each once, through a descriptor opened for reading
// only and without blocking, its cached pages written out and dropped first; a file of
// more than one read is asked for whole at once.
TEST_F(CheckRunTest, EachFileIsReadFromItsDevice) {
  List({{"big", std::string((1 << 20) + 1, 'b')}, {"one", "1"}});
  fs_.Reset();
  EXPECT_EQ(Check({dir_.path()}, 1), 0);
  for (const std::string name : {"big", "one"}) {
    const std::string path = dir_.Path(name);
    std::vector<std::string> calls;
    for (const std::string& e : fs_.events) {
      if (e.find(path) != std::string::npos) calls.push_back(e);
    }
    // Reads ask for up to 1 MiB; the last finds the end.
    std::vector<std::string> expected = {"open " + path, "fstat " + path, "writeout " + path,
                                         "drop " + path, "prefetch " + path};
    expected.push_back("read " + path + " 1048576");
    expected.push_back("read " + path + " 1048576");
    if (name == "big") expected.push_back("read " + path + " 1048576");
    expected.push_back("close " + path);
    EXPECT_EQ(calls, expected) << name;
  }
}

// The small files of a long list are asked from the device eight at a time, so that
// their reads wait on the device together; each is then read in its turn.
TEST_F(CheckRunTest, SmallFilesAreAskedFromTheDeviceTogether) {
  std::vector<std::pair<std::string, std::string>> files;
  for (int i = 0; i < 128; ++i) files.push_back({"f" + std::to_string(100 + i), "x"});
  List(files);
  fs_.Reset();
  EXPECT_EQ(Check({dir_.path()}, 1), 0);
  // Each prefetch and read of a listed file as "prefetch f100", "read f100".
  std::vector<std::string> steps;
  for (const std::string& e : fs_.events) {
    std::istringstream words(e);
    std::string call, path;
    words >> call >> path;
    const std::string name = path.substr(path.rfind('/') + 1);
    if ((call == "prefetch" || call == "read") && name[0] == 'f') {
      steps.push_back(call + " " + name);
    }
  }
  ASSERT_EQ(steps.size(), 128u * 3);
  // Eight files asked for, then each read to its end, then the next eight.
  std::vector<std::string> firstJob;
  for (int i = 100; i < 108; ++i) firstJob.push_back("prefetch f" + std::to_string(i));
  for (int i = 100; i < 108; ++i) {
    firstJob.push_back("read f" + std::to_string(i));
    firstJob.push_back("read f" + std::to_string(i));
  }
  EXPECT_EQ(std::vector<std::string>(steps.begin(), steps.begin() + 24), firstJob);
  EXPECT_EQ(steps[24], "prefetch f108");
}

TEST_F(CheckRunTest, AFileThatCannotBeReadFailsAndTheOthersAreStillChecked) {
  List({{"bad", "x"}, {"fine", "y"}, {"fifo", "z"}});
  ::unlink(dir_.Path("fifo").c_str());
  ASSERT_EQ(::mkfifo(dir_.Path("fifo").c_str(), 0644), 0);
  fs_.Fail(FsCall::kRead, EIO, dir_.Path("bad"));
  const std::string d = dir_.path() + "/";
  EXPECT_EQ(Check({dir_.path()}), 1);
  EXPECT_EQ(out_.str(), d + "bad: FAILED open or read\n" + d + "fine: OK\n" + d +
                            "fifo: FAILED open or read\n" +
                            "3 files checked: 1 OK, 2 failed, 0 missing, 0 not in the list\n");
  EXPECT_TRUE(err_.empty());
  EXPECT_TRUE(fs_.open.empty());
}

// No list, or one that cannot be read: a line naming it and status 2; the other
// directories are still checked, each with its own summary.
TEST_F(CheckRunTest, AMissingOrUnreadableListIsStatusTwo) {
  TempDir none, bad, good;
  testing::WriteFile(bad.Path("MX.SHA256"), "x\n");
  PutFile(good.Path("f"), "f");
  testing::WriteFile(good.Path("MX.SHA256"), ChecksumLine(HexOf("f"), "f"));
  fs_.Fail(FsCall::kRead, EIO, bad.Path("MX.SHA256"));
  EXPECT_EQ(Check({none.path(), bad.path(), good.path() + "/", none.Path("nodir")}), 2);
  EXPECT_EQ(out_.str(), good.path() + "/f: OK\n" +
                            "1 files checked: 1 OK, 0 failed, 0 missing, 0 not in the list\n");
  EXPECT_EQ(err_, (std::vector<std::string>{
                      "File not found - " + none.path() + "/MX.SHA256",
                      "Device I/O error - " + bad.path() + "/MX.SHA256",
                      "Path not found - " + none.Path("nodir")}));

  EXPECT_EQ(Check({good.path()}), 0);
  EXPECT_EQ(Check({""}), 2);
  EXPECT_EQ(err_, std::vector<std::string>{"Path not found - "});
  EXPECT_EQ(Check({}), 2);
  EXPECT_EQ(err_, std::vector<std::string>{
                      "--check needs the directory to check: merlox --check DIR..."});
  // An empty list checks nothing and finds nothing wrong.
  testing::WriteFile(good.Path("MX.SHA256"), "");
  EXPECT_EQ(Check({good.path()}), 0);
  EXPECT_EQ(out_.str(), good.path() + "/f: not in the list\n" +
                            "0 files checked: 0 OK, 0 failed, 0 missing, 1 not in the list\n");
}

// A drive path goes through the drive map, without regard to case, and names the files
// as DOS paths.
TEST_F(CheckRunTest, ADrivePathNamesItsFilesWithBackslashes) {
  PutFile(dir_.Path("Photos/2024/a.jpg"), "a");
  testing::WriteFile(dir_.Path("Photos/MX.SHA256"), ChecksumLine(HexOf("a"), "2024/a.jpg"));
  for (const std::string typed : {"A:\\PHOTOS", "a:\\photos\\"}) {
    EXPECT_EQ(Check({typed}), 0) << typed;
    const std::string shown = typed.back() == '\\' ? typed : typed + "\\";
    EXPECT_EQ(out_.str(), shown + "2024\\a.jpg: OK\n" +
                              "1 files checked: 1 OK, 0 failed, 0 missing, 0 not in the list\n")
        << typed;
  }
  EXPECT_EQ(Check({"Q:\\"}), 2);
  EXPECT_EQ(err_, std::vector<std::string>{"Invalid drive spec - Q:\\"});
}

// However many workers read, the words come in the list's order.
TEST_F(CheckRunTest, OneWorkerAndEightGiveTheSameWords) {
  std::vector<std::pair<std::string, std::string>> files;
  for (int i = 0; i < 300; ++i) {
    files.push_back({"d" + std::to_string(i % 7) + "/f" + std::to_string(i),
                     std::string(static_cast<size_t>(i * 37 % 5000), static_cast<char>(i))});
  }
  List(files);
  for (int i = 0; i < 300; i += 29) PutFile(dir_.Path(files[i].first), "damaged");
  EXPECT_EQ(Check({dir_.path()}, 1), 1);
  const std::string one = out_.str();
  EXPECT_EQ(Check({dir_.path()}, 8), 1);
  EXPECT_EQ(out_.str(), one);
  EXPECT_NE(one.find("300 files checked: 289 OK, 11 failed, 0 missing, 0 not in the list\n"),
            std::string::npos);
}

// At a terminal: the progress line is drawn over itself, never between two lines of
// output, and is gone at the end.
TEST_F(CheckRunTest, TheProgressLineTellsFilesBytesRateAndTimeLeft) {
  List({{"a", std::string(3000, 'a')}, {"b", std::string(2000, 'b')}, {"c", ""}});
  int pipe[2];
  ASSERT_EQ(::pipe2(pipe, O_NONBLOCK), 0);
  host::ProgressLine progress(pipe[1], 200);
  EXPECT_EQ(Check({dir_.path()}, 1, &progress), 0);
  const std::string drawn = testing::Drain(pipe[0]);
  ::close(pipe[0]);
  ::close(pipe[1]);
  EXPECT_FALSE(progress.shown());
  // Every piece between carriage returns is a progress line or the blanks that clear it.
  const std::regex line(
      "Checking  [0-3] of 3 files  [0-9,]+ of 5,000  ([0-9.]+[BKM]/s  [0-9]+:[0-9][0-9]|--:--)"
      " left *");
  std::vector<std::string> lines;
  std::istringstream pieces(drawn);
  for (std::string piece; std::getline(pieces, piece, '\r');) {
    if (piece.find_first_not_of(' ') == std::string::npos) continue;
    EXPECT_TRUE(std::regex_match(piece, line)) << piece;
    lines.push_back(piece);
  }
  ASSERT_FALSE(lines.empty());
  const std::string last = "Checking  3 of 3 files  5,000 of 5,000  ";
  EXPECT_EQ(lines.back().substr(0, last.size()), last);
  EXPECT_NE(lines.back().find("0:00 left"), std::string::npos) << lines.back();
  // It ends cleared: blanks over the last line, the cursor at the start.
  EXPECT_EQ(drawn.substr(drawn.size() - 2), " \r");
  const std::string summary = "3 files checked: 3 OK, 0 failed, 0 missing, 0 not in the list\n";
  ASSERT_GE(out_.str().size(), summary.size());
  EXPECT_EQ(out_.str().substr(out_.str().size() - summary.size()), summary);
}

}  // namespace
}  // namespace merlox
