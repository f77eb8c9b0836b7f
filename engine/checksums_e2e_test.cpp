// Copies with checksums end to end: the real program writes its list onto real media, and
// coreutils' sha256sum, which knows nothing of MERLOX, checks each medium alone: a tree on
// ext4 with awkward names, a byte flipped on the medium under it, the sticks of a spanned
// run swapped at one mount point, and runs killed at random moments.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "dos/checksum_list.h"
#include "host/ascii.h"
#include "testing/background_run.h"
#include "testing/dos_fixture.h"
#include "testing/fuse_medium.h"
#include "testing/log_rules.h"
#include "testing/loop_medium.h"
#include "testing/merlox_run.h"
#include "testing/temp_dir.h"
#include "testing/tmux_session.h"

namespace merlox {
namespace {

using testing::ReadFile;
using testing::ShellOutput;
using testing::ShellQuote;

// What coreutils' sha256sum writes for every file below `dir` but the list, in byte
// order: the bytes a list of them must hold.
std::string Sha256sumOfTree(const std::string& dir) {
  return ShellOutput("cd " + ShellQuote(dir) +
                     " && find . -type f ! -path ./MX.SHA256 -printf '%P\\0' | LC_ALL=C sort -z"
                     " | xargs -0 -r sha256sum --");
}

// Whether `sha256sum --strict -c MX.SHA256` passes in `dir`, every page of its files read
// from the device (`dd iflag=nocache` drops them first).
bool Sha256sumPasses(const std::string& dir) {
  return testing::Shell("cd " + ShellQuote(dir) +
                        " && find . -type f -exec dd if={} iflag=nocache count=0 status=none ';'"
                        " && sha256sum --strict -c MX.SHA256 >/dev/null 2>&1") == 0;
}

testing::HeadlessResult CheckRun(const std::string& dir) {
  testing::MerloxStart start;
  start.args = {"--check", dir};
  return testing::RunHeadless(start);
}

// A tree copied with /C /R onto an ext4 medium: the list is what sha256sum writes for the
// copies (a newline in a name escaped as it escapes it; a name holding "\" is never
// copied, but the entry of one the medium held before stays, escaped too), sha256sum
// checks it, and so does the check run. A byte flipped in the medium's
// image under the file system fails exactly that file in both, a deleted file is missing
// and an added one not in the list.
TEST(ChecksumsEndToEndTest, ATreeCopiedWithChecksumsIsCheckedBySha256sumAlone) {
  testing::LoopMedium medium("64M");
  if (!medium.mounted()) GTEST_SKIP() << "needs root to mount a loop image";
  testing::TempDir work;
  const std::string src = work.Path("src");
  const std::string photo = testing::SeededBytes(300000, 11);
  const std::map<std::string, std::string> files = {
      {"plain.txt", "one\n"},
      {"with space.doc", "two"},
      {"\xC3\x9C" "ber uns.txt", "three"},
      {"line\nbreak.txt", "four"},
      {"-dash", ""},
      {"sub/deep/photo 1.jpg", photo},
      {"sub/\xE6\x97\xA5\xE6\x9C\xAC.txt", testing::SeededBytes(70000, 12)},
  };
  for (const auto& [path, content] : files) testing::PutFile(src + "/" + path, content);
  testing::PutFile(src + "/back\\slash.txt", "never copied");
  const std::string m = medium.path();
  // A file the medium held before, with a name no run copies, in a list sha256sum made:
  // the run keeps its entry, escaped as sha256sum escapes a "\\".
  testing::PutFile(m + "/old\\back.txt", "from an earlier day");
  ASSERT_EQ(testing::Shell("cd " + ShellQuote(m) + " && sha256sum -- 'old\\back.txt' > MX.SHA256"),
            0);

  testing::MerloxStart start;
  start.workingDir = work.path();
  start.args = {src + "/", m + "/", "/C", "/R", "/L@" + work.Path("run.log")};
  const testing::HeadlessResult run = testing::RunHeadless(start);
  // The name holding "\" is the run's one file not done.
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.err, "merlox: File skipped, name holds a \\ - " +
                         host::AsciiUpperCase(testing::DosPath(src)) + "\\back\\slash.txt\n");
  EXPECT_NE(ReadFile(work.Path("run.log")).find("A total of 7 files were copied"),
            std::string::npos);
  EXPECT_EQ(ReadFile(m + "/MX.SHA256"), Sha256sumOfTree(m));
  // The name with a newline, escaped: its line begins with "\".
  EXPECT_NE(ReadFile(m + "/MX.SHA256").find("\n\\"), std::string::npos);
  EXPECT_NE(ReadFile(m + "/MX.SHA256").find("  line\\nbreak.txt\n"), std::string::npos);
  EXPECT_NE(ReadFile(m + "/MX.SHA256").find("  old\\\\back.txt\n"), std::string::npos);
  EXPECT_TRUE(Sha256sumPasses(m));

  // The check run names the files in the list's order (control bytes in caret notation).
  const std::string ok =
      m + "/-dash: OK\n" + m + "/line^Jbreak.txt: OK\n" + m + "/old\\back.txt: OK\n" + m +
      "/plain.txt: OK\n" + m + "/sub/deep/photo 1.jpg: OK\n" + m +
      "/sub/\xE6\x97\xA5\xE6\x9C\xAC.txt: OK\n" + m + "/with space.doc: OK\n" + m +
      "/\xC3\x9C" "ber uns.txt: OK\n";
  testing::HeadlessResult check = CheckRun(m);
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(check.out, ok + "8 files checked: 8 OK, 0 failed, 0 missing, 0 not in the list\n");

  // One byte of the photo changes on the medium itself, found in the image that backs it.
  ASSERT_TRUE(medium.ChangeByte(photo.substr(0, 512), 100, static_cast<char>(photo[100] ^ 0x01)));
  ASSERT_EQ(::unlink((m + "/plain.txt").c_str()), 0);
  testing::PutFile(m + "/sub/added.txt", "added later");

  check = CheckRun(m);
  EXPECT_EQ(check.status, 1) << check.err;
  EXPECT_EQ(check.out,
            m + "/-dash: OK\n" + m + "/line^Jbreak.txt: OK\n" + m + "/old\\back.txt: OK\n" +
                m + "/plain.txt: FAILED open or read\n" + m +
                "/sub/deep/photo 1.jpg: FAILED\n" + m + "/sub/\xE6\x97\xA5\xE6\x9C\xAC.txt: OK\n" +
                m + "/with space.doc: OK\n" + m + "/\xC3\x9C" "ber uns.txt: OK\n" + m +
                "/sub/added.txt: not in the list\n" +
                "8 files checked: 6 OK, 1 failed, 1 missing, 1 not in the list\n");
  // coreutils, reading the same files from the device, agrees. Some of its versions print
  // a name holding a backslash escaped, others as it is: it is read here as it is.
  EXPECT_EQ(ShellOutput("cd " + ShellQuote(m) +
                        " && find . -type f -exec dd if={} iflag=nocache count=0 status=none ';'"
                        " && sha256sum -c MX.SHA256 2>/dev/null" +
                        R"( | sed 's/^\\old\\\\back\.txt: /old\\back.txt: /')"),
            "-dash: OK\n\\line\\nbreak.txt: OK\nold\\back.txt: OK\n"
            "plain.txt: FAILED open or read\n"
            "sub/deep/photo 1.jpg: FAILED\nsub/\xE6\x97\xA5\xE6\x9C\xAC.txt: OK\n"
            "with space.doc: OK\n\xC3\x9C" "ber uns.txt: OK\n");
}

// A run spanned over two exFAT sticks swapped at one mount point while the disk-change box
// waits: each stick, plugged in again alone, carries the list of exactly its own files,
// which sha256sum checks; the log names the second disk before its first file.
TEST(ChecksumsEndToEndTest, EachStickOfASpannedRunIsCheckedAlone) {
  testing::FuseMedium first(testing::FuseMedium::Kind::kExfat, 24ull << 20);
  if (!first.mounted()) GTEST_SKIP() << first.why();
  testing::FuseMedium second(testing::FuseMedium::Kind::kExfat, 24ull << 20);
  ASSERT_TRUE(second.mounted() && second.Unmount());
  testing::TempDir work;
  std::vector<std::string> names;
  for (int i = 1; i <= 9; ++i) {
    names.push_back("photo " + std::to_string(i) + ".jpg");
    testing::PutFile(work.Path("src/" + names.back()),
                     testing::SeededBytes(3000000, static_cast<uint32_t>(i)));
  }
  testing::MerloxStart start;
  start.workingDir = work.path();
  start.args = {"src\\*.*", "A:\\", "/C", "/L@run.log"};
  start.env = {{"MERLOX_DRIVE_A", first.path()}};
  start.after = "printf 'AFTER-MARK\\n'";
  testing::MerloxRun run(start);
  ASSERT_TRUE(testing::SwapSticksAtTheBox(run, first, second, "AFTER-MARK"))
      << run.session().Capture();
  EXPECT_EQ(run.ExitStatus(), 0) << run.session().Capture();
  ASSERT_TRUE(second.Unmount());

  std::map<std::string, int> sticks;  // the stick each file's entry is on
  int number = 1;
  for (testing::FuseMedium* stick : {&first, &second}) {
    ASSERT_TRUE(stick->MountAt(stick->path()));
    EXPECT_EQ(ReadFile(stick->Path("MX.SHA256")), Sha256sumOfTree(stick->path())) << number;
    EXPECT_TRUE(Sha256sumPasses(stick->path())) << number;
    const ParsedChecksumList list = ParseChecksumList(ReadFile(stick->Path("MX.SHA256")));
    EXPECT_TRUE(list.malformed.empty()) << number;
    for (const ChecksumEntry& entry : list.entries) {
      EXPECT_EQ(sticks.count(entry.path), 0u) << entry.path;
      sticks[entry.path] = number;
    }
    ASSERT_TRUE(stick->Unmount());
    ++number;
  }
  EXPECT_EQ(sticks.size(), names.size());

  // The log, read as the disks that its lines say: every file is on the disk that holds
  // its entry, and the second disk's line stands right before the first file that went
  // onto it.
  std::vector<int> disks;
  int disk = 1;
  for (const std::string& line : testing::LogEventLines(ReadFile(work.Path("run.log")))) {
    if (line == "Continued on disk 2") {
      disks.push_back(0);
      disk = 2;
      continue;
    }
    const size_t to = line.find(" to A:\\");
    if (line.rfind("Copying ", 0) != 0 || to == std::string::npos) continue;
    const std::string name = line.substr(to + 7);
    EXPECT_EQ(sticks[name], disk) << name;
    disks.push_back(disk);
  }
  const size_t onFirst = static_cast<size_t>(std::count(disks.begin(), disks.end(), 1));
  ASSERT_GT(onFirst, 0u);
  ASSERT_LT(onFirst, names.size());
  std::vector<int> expected(onFirst, 1);
  expected.push_back(0);
  expected.resize(names.size() + 1, 2);
  EXPECT_EQ(disks, expected);
}

// Runs with /C killed with SIGKILL at random moments, over a destination whose list an
// earlier run made: whatever the moment, the list there is whole (the earlier one, the
// earlier one without the files the run may replace, or the run's own) and sha256sum
// checks every entry it holds.
TEST(ChecksumsEndToEndTest, ARunKilledAnywhereLeavesAWholeListThatChecks) {
  testing::TempDir work;
  const std::string src = work.Path("src");
  const std::string dst = work.Path("dst");
  // The earlier run's files, in `dir`.
  const auto putEarlier = [](const std::string& dir) {
    for (const char* name : {"keep.txt", "a.bin", "b.bin"}) {
      testing::WriteFile(dir + "/" + name, std::string("the earlier ") + name);
    }
  };
  const auto prepare = [&] {
    testing::Shell("rm -rf " + ShellQuote(src) + " " + ShellQuote(dst));
    testing::MakeDirs(src);
    testing::MakeDirs(dst);
  };
  testing::MerloxStart start;
  start.workingDir = work.path();
  start.args = {src + "/", dst + "/", "/C"};
  // The earlier run's list, made by the program itself.
  prepare();
  putEarlier(src);
  ASSERT_EQ(testing::RunHeadless(start).status, 0);
  const std::string earlier = ReadFile(dst + "/MX.SHA256");
  ASSERT_EQ(earlier, Sha256sumOfTree(dst));
  // The entries of the files the next run copies withdrawn: keep.txt's alone, the last.
  const std::string withdrawn = earlier.substr(earlier.find("  keep.txt\n") - 64);

  // The destination as the earlier run left it, and the sources of the run to kill.
  const auto sources = [&] {
    prepare();
    putEarlier(dst);
    testing::WriteFile(dst + "/MX.SHA256", earlier);
    const std::map<std::string, std::pair<size_t, uint32_t>> made = {
        {"a.bin", {3 << 20, 1}}, {"b.bin", {2 << 20, 2}}, {"c.bin", {4 << 20, 3}},
        {"d.bin", {1 << 20, 4}}, {"e.txt", {1000, 5}}};
    for (const auto& [name, how] : made) {
      testing::WriteFile(src + "/" + name, testing::SeededBytes(how.first, how.second));
    }
  };
  uint32_t seed = std::random_device{}();
  if (const char* given = std::getenv("MERLOX_KILL_SEED")) seed = std::strtoul(given, nullptr, 10);
  std::cout << "kill trial seed " << seed << "\n";
  std::mt19937 random(seed);
  for (const char* jobs : {"1", "8"}) {
    start.env = {{"MERLOX_JOBS", jobs}};
    // One whole run first: the list it leaves, and how long it takes here, which bounds
    // the moments of the trials.
    sources();
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_EQ(testing::RunHeadless(start).status, 0) << jobs;
    const int64_t span = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::steady_clock::now() - begin)
                             .count();
    const std::string whole = ReadFile(dst + "/MX.SHA256");
    ASSERT_EQ(whole, Sha256sumOfTree(dst)) << jobs;
    for (int trial = 1; trial <= 10; ++trial) {
      sources();
      const int64_t moment = std::uniform_int_distribution<int64_t>(0, span)(random);
      testing::BackgroundRun killed(start);
      // The kill's moment is the trial itself, not a wait for something to happen.
      std::this_thread::sleep_for(std::chrono::microseconds(moment));
      killed.Kill();
      killed.Wait();
      const std::string list = ReadFile(dst + "/MX.SHA256");
      const std::string which = list == earlier     ? "the earlier list"
                                : list == withdrawn ? "the earlier list withdrawn"
                                : list == whole     ? "the run's list"
                                                    : "another list";
      std::cout << jobs << " jobs, trial " << trial << ": killed at " << moment << " us of "
                << span << ": " << which << "\n";
      EXPECT_NE(which, "another list") << jobs << " jobs, killed at " << moment << " us, seed "
                                        << seed << ":\n" << list;
      EXPECT_TRUE(Sha256sumPasses(dst)) << jobs << " jobs, killed at " << moment
                                        << " us, seed " << seed << ":\n" << list;
    }
  }
}

}  // namespace
}  // namespace merlox
