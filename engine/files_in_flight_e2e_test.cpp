// Files in flight, end to end: a run with eight files in flight leaves what a run one
// file at a time leaves, from the same start, whatever the run meets.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "host/ascii.h"
#include "testing/dos_fixture.h"
#include "testing/merlox_run.h"
#include "testing/temp_dir.h"

namespace merlox {
namespace {

namespace fs = std::filesystem;
using testing::DosPath;
using testing::ReadFile;
using testing::WriteFile;

constexpr int64_t kSourceTime = 1700000000;

// Every file and directory below `root`, one line each: its path, and for a file its
// mode, modification time and bytes. A checksum list bears the time it was written, not a
// source's: its time is left out.
std::string Tree(const std::string& root) {
  std::vector<std::string> lines;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string path = entry.path().string();
    std::string line = path.substr(root.size());
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      const bool list = entry.path().filename() == "MX.SHA256";
      line += " " + std::to_string(st.st_mode & 07777) + " " +
              (list ? std::string("-") : std::to_string(st.st_mtime)) + " [" + ReadFile(path) +
              "]";
    }
    lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

// The log without its line of date and time.
std::string LogWithoutDate(const std::string& path) {
  if (!fs::exists(path)) return "<no log>";
  std::istringstream in(ReadFile(path));
  std::string line;
  std::string out;
  while (std::getline(in, line)) {
    static const std::regex kDateAndTime("[0-9]{2}-[0-9]{2}-[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}");
    if (!std::regex_search(line, kDateAndTime)) out += line + "\n";
  }
  return out;
}

// Files of `count`, of sizes that vary, named f01.txt ..., all of one time.
void MakeFiles(const std::string& dir, int count, size_t bytes) {
  testing::MakeDirs(dir);
  for (int i = 1; i <= count; ++i) {
    const std::string name = (i < 10 ? "f0" : "f") + std::to_string(i) + ".txt";
    WriteFile(dir + "/" + name, std::string(bytes + static_cast<size_t>(i) * 97, 'a' + i % 26));
    testing::SetMtime(dir + "/" + name, kSourceTime + i);
  }
}

// One run of the table: what it starts from and how it is given.
struct SameResultCase {
  const char* label;
  std::vector<std::string> options;
  // Makes $DIR/src and $DIR/out (and anything else the run starts from).
  std::function<void(const std::string& dir)> setUp;
  // Variables for the program; "$DIR" stands for the run's directory, "$OUT" for its
  // destination.
  std::map<std::string, std::string> env = {};
  // The destination as typed; "$OUT" is its DOS path.
  const char* destination = "$OUT";
  // On a real tmpfs of this size (root only): another disk, which a small one fills
  // mid-run. A move onto another disk copies and deletes; within one file system it
  // renames.
  const char* fullDisk = nullptr;
  // How many runs with eight files in flight must each leave what the run one file at a
  // time leaves: copies in flight meet a filling medium at moments that vary.
  int runsInFlight = 1;
};

const SameResultCase kCases[] = {
    {"a fresh destination", {}, [](const std::string& d) { MakeFiles(d + "/src", 40, 3000); }},
    {"existing files backed up",
     {},
     [](const std::string& d) {
       MakeFiles(d + "/src", 30, 2000);
       MakeFiles(d + "/out", 12, 500);
     }},
    {"update with newer copies",
     {"/U"},
     [](const std::string& d) {
       MakeFiles(d + "/src", 30, 2000);
       MakeFiles(d + "/out", 20, 10);
       for (const char* name : {"f03.txt", "f07.txt", "f11.txt", "f19.txt"}) {
         testing::SetMtime(d + "/out/" + name, kSourceTime + 100000);
       }
     }},
    {"hidden files",
     {},
     [](const std::string& d) {
       MakeFiles(d + "/src", 20, 100);
       for (const char* name : {".h1", ".h2", ".h3"}) {
         WriteFile(d + "/src/" + name, name);
         testing::SetMtime(d + "/src/" + name, kSourceTime);
       }
     }},
    {"read-only existing copies",
     {"/O"},
     [](const std::string& d) {
       MakeFiles(d + "/src", 24, 1000);
       MakeFiles(d + "/out", 24, 10);
       ::chmod((d + "/out/f09.txt").c_str(), 0444);
     }},
    {"a fixed-size drive that fills mid-run",
     {},
     [](const std::string& d) {
       MakeFiles(d + "/src", 30, 8000);
       testing::MakeDir(d + "/out");
     },
     {{"MERLOX_DRIVE_D", "$DIR/out"}, {"MERLOX_DRIVE_D_SIZE", "100K"}},
     "D:\\"},
    {"a disk that fills mid-run", {},
     [](const std::string& d) { MakeFiles(d + "/src", 30, 20000); }, {}, "$OUT", "256k", 20},
    {"a disk that fills mid-run with many small files", {},
     [](const std::string& d) { MakeFiles(d + "/src", 99, 5000); }, {}, "$OUT", "512k", 20},
    {"disk spanning on drive A",
     {},
     [](const std::string& d) {
       MakeFiles(d + "/src", 30, 8000);
       testing::MakeDir(d + "/out");
     },
     {{"MERLOX_DRIVE_A", "$DIR/out"}, {"MERLOX_DRIVE_A_SIZE", "100K"}},
     "A:\\"},
    {"a move", {"/M"}, [](const std::string& d) { MakeFiles(d + "/src", 40, 3000); }, {},
     "$OUT", "64m"},
    {"a quick move", {"/MQ"}, [](const std::string& d) { MakeFiles(d + "/src", 40, 3000); }, {},
     "$OUT", "64m"},
    {"a move onto a disk that fills mid-run", {"/M"},
     [](const std::string& d) { MakeFiles(d + "/src", 30, 20000); }, {}, "$OUT", "256k"},
    {"a verified move",
     {"/V", "/M"},
     [](const std::string& d) {
       MakeFiles(d + "/src", 30, 3000);
       MakeFiles(d + "/out", 5, 10);
     },
     {}, "$OUT", "64m"},
    {"a move within one file system", {"/M"},
     [](const std::string& d) { MakeFiles(d + "/src", 40, 3000); }},
    {"a quick move within one file system", {"/MQ"},
     [](const std::string& d) { MakeFiles(d + "/src", 40, 3000); }},
    {"a verified move within one file system",
     {"/V", "/M"},
     [](const std::string& d) {
       MakeFiles(d + "/src", 30, 3000);
       MakeFiles(d + "/out", 5, 10);
     }},
    {"a tree",
     {"/R"},
     [](const std::string& d) {
       MakeFiles(d + "/src", 10, 500);
       MakeFiles(d + "/src/one", 12, 700);
       MakeFiles(d + "/src/one/two", 9, 900);
       MakeFiles(d + "/src/three", 15, 100);
     }},
    {"checksums of a tree",
     {"/C", "/R"},
     [](const std::string& d) {
       MakeFiles(d + "/src", 10, 500);
       MakeFiles(d + "/src/one", 12, 700);
       MakeFiles(d + "/src/one/two", 9, 900);
     }},
    {"checksums over copies and their list",
     {"/C"},
     [](const std::string& d) {
       MakeFiles(d + "/src", 30, 2000);
       MakeFiles(d + "/out", 12, 500);
       testing::Shell("cd '" + d + "/out' && sha256sum -- * > ../list && mv ../list MX.SHA256");
     }},
    {"checksums spanning on drive A",
     {"/C"},
     [](const std::string& d) {
       MakeFiles(d + "/src", 30, 8000);
       testing::MakeDir(d + "/out");
     },
     {{"MERLOX_DRIVE_A", "$DIR/out"}, {"MERLOX_DRIVE_A_SIZE", "100K"}},
     "A:\\"},
    {"a move of a tree",
     {"/R", "/M"},
     [](const std::string& d) {
       MakeFiles(d + "/src", 6, 500);
       MakeFiles(d + "/src/one", 12, 700);
       MakeFiles(d + "/src/one/two", 9, 900);
     },
     {}, "$OUT", "64m"},
    {"a move of a tree within one file system",
     {"/R", "/M"},
     [](const std::string& d) {
       MakeFiles(d + "/src", 6, 500);
       MakeFiles(d + "/src/one", 12, 700);
       MakeFiles(d + "/src/one/two", 9, 900);
       MakeFiles(d + "/src/three", 4, 100);
       ::chmod((d + "/src/three/f02.txt").c_str(), 0444);
     }},
};

// What a run leaves: everything the table compares.
struct Outcome {
  std::string destination, source, log, err;
  int status = -1;
};

Outcome RunWithJobs(const SameResultCase& c, const std::string& jobs) {
  testing::TempDir work;
  const std::string dir = work.path();
  c.setUp(dir);
  std::unique_ptr<testing::ScratchMount> mount;
  std::string out = dir + "/out";
  if (c.fullDisk != nullptr) {
    mount = std::make_unique<testing::ScratchMount>(c.fullDisk);
    if (!mount->mounted()) return {};
    out = mount->path();
  }
  testing::MakeDirs(out);
  const std::vector<std::pair<std::string, std::string>> names = {{"$DIR", dir},
                                                                   {"$OUT", DosPath(out)}};
  testing::MerloxStart start;
  start.workingDir = dir;
  start.args = {DosPath(dir + "/src") + "\\*.*", testing::Substitute(c.destination, names),
                "/L@RUN.LOG"};
  start.args.insert(start.args.end(), c.options.begin(), c.options.end());
  for (const auto& [name, value] : c.env) start.env[name] = testing::Substitute(value, names);
  start.env["MERLOX_JOBS"] = jobs;
  const testing::HeadlessResult result = testing::RunHeadless(start);
  // The runs' own directories are told apart by name only.
  const std::vector<std::pair<std::string, std::string>> back = {
      {host::AsciiUpperCase(DosPath(out)), "$OUT"}, {DosPath(out), "$OUT"},
      {host::AsciiUpperCase(DosPath(dir)), "$DIR"}, {DosPath(dir), "$DIR"}};
  return {Tree(out), Tree(dir + "/src"),
          testing::Substitute(LogWithoutDate(dir + "/RUN.LOG"), back),
          testing::Substitute(result.err, back), result.status};
}

class SameResultTest : public ::testing::TestWithParam<SameResultCase> {};

TEST_P(SameResultTest, EightFilesInFlightLeaveWhatOneAtATimeLeaves) {
  const SameResultCase& c = GetParam();
  if (c.fullDisk != nullptr && !testing::IsRoot()) GTEST_SKIP() << "mounting needs root";
  const Outcome one = RunWithJobs(c, "1");
  for (int run = 1; run <= c.runsInFlight; ++run) {
    const Outcome eight = RunWithJobs(c, "8");
    EXPECT_EQ(eight.destination, one.destination) << c.label << ", run " << run;
    EXPECT_EQ(eight.source, one.source) << c.label << ", run " << run;
    EXPECT_EQ(eight.log, one.log) << c.label << ", run " << run;
    EXPECT_EQ(eight.err, one.err) << c.label << ", run " << run;
    EXPECT_EQ(eight.status, one.status) << c.label << ", run " << run;
  }
  // The run did something to compare.
  EXPECT_NE(one.log, "<no log>") << c.label;
  EXPECT_NE(one.destination, "") << c.label;
}

INSTANTIATE_TEST_SUITE_P(Runs, SameResultTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SameResultCase>& run) {
                           return testing::TestNameOf(run.param.label);
                         });

}  // namespace
}  // namespace merlox
