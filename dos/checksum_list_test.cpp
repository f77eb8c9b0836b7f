#include "dos/checksum_list.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>
#include <string>
#include <vector>

#include "host/local_time.h"
#include "testing/fault_file_system.h"
#include "testing/temp_dir.h"

namespace merlox {
namespace {

using testing::FsCall;
using testing::ReadFile;
using testing::ShellOutput;
using testing::TempDir;

std::string HexOf(const std::string& content) {
  return host::HexDigits(host::Sha256Of(content.data(), content.size()));
}

// Files with awkward names, a tree among them: the list's bytes are exactly what
// coreutils' sha256sum writes for the same files named in byte order, and sha256sum -c
// finds every one of them.
TEST(ChecksumListTest, AListIsWhatSha256sumWritesAndChecks) {
  const struct {
    std::string path;
    std::string content;
  } files[] = {
      {"plain.txt", "one"},
      {"with space.doc", "two"},
      {"\xC3\x9C" "ber uns.txt", "three"},
      {"line\nbreak", "four"},
      {"back\\slash", "five"},
      {"carriage\rreturn", "six"},
      {"sub/dir/deep.bin", std::string(70000, '\x01')},
      {"sub/a b/\xE6\x97\xA5.txt", ""},
      {" leading and trailing ", "seven"},
      {"-dash", "eight"},
  };
  TempDir dir;
  ChecksumList list;
  for (const auto& f : files) {
    testing::PutFile(dir.Path(f.path), f.content);
    list.Record(f.path, host::Sha256Of(f.content.data(), f.content.size()));
  }
  host::PosixFileSystem fs;
  ASSERT_EQ(WriteChecksumList(fs, dir.path(), list.Bytes(), host::NowSeconds()), 0);

  const std::string cd = "cd '" + dir.path() + "' && ";
  EXPECT_EQ(ReadFile(dir.Path("MX.SHA256")),
            ShellOutput(cd + "find . -type f ! -name MX.SHA256 -printf '%P\\0' | "
                             "LC_ALL=C sort -z | xargs -0 sha256sum --"));
  EXPECT_EQ(testing::Shell(cd + "sha256sum --strict -c MX.SHA256 >/dev/null 2>&1"), 0);
  EXPECT_EQ(ShellOutput(cd + "sha256sum -c MX.SHA256 | grep -c ': OK$'"), "10\n");
  // And it reads back as it was written.
  std::string bytes;
  ASSERT_EQ(ReadChecksumList(fs, dir.path(), &bytes), 0);
  const ParsedChecksumList read = ParseChecksumList(bytes);
  EXPECT_TRUE(read.malformed.empty());
  ASSERT_EQ(read.entries.size(), 10u);
  for (const auto& f : files) {
    EXPECT_EQ(ChecksumList(read).HexOf(f.path), HexOf(f.content)) << f.path;
  }
}

TEST(ChecksumListTest, ReadsSha256sumLinesAndTellsTheOthersByNumber) {
  const std::string a(64, 'a');
  const std::string upper = "ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789";
  const std::string lower = "abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789";
  const struct {
    std::string line;   // without its LF
    std::string path;   // the path read, "" when the line names no file
    std::string hex;
    const char* text;
  } cases[] = {
      {a + "  x.txt", "x.txt", a, "text mode"},
      {a + " *x.txt", "x.txt", a, "binary mode"},
      {a + " x.txt", "x.txt", a, "no mode letter"},
      {upper + "  x", "x", lower, "upper-case digits"},
      {a + "  x.txt\r", "x.txt", a, "a CR LF line end"},
      {a + "   x", " x", a, "a name that begins with a space"},
      {a + "  ./sub//x", "sub/x", a, "a path as find names it"},
      {"\\" + a + "  a\\\\b\\nc\\rd", "a\\b\nc\rd", a, "escaped"},
      {a + "  a\\b", "a\\b", a, "a backslash without the escape mark"},
      {"\\" + a + "  a\\tb", "", "", "an escape sha256sum does not write"},
      {"\\" + a + "  a\\", "", "", "an escape cut short"},
      {a.substr(1) + "  x", "", "", "63 digits"},
      {a + "a  x", "", "", "65 digits"},
      {std::string(63, 'a') + "g  x", "", "", "a letter that is no hex digit"},
      {a + "  ", "", "", "no name"},
      {a + "  /etc/passwd", "", "", "a path from the root"},
      {a + "  sub/../../x", "", "", "a path up and out"},
      {a + "  ..", "", "", "the directory above"},
      {a + "  ./.", "", "", "the directory itself"},
      {"", "", "", "an empty line"},
      {"SHA256 (x) = " + a, "", "", "the tagged form"},
  };
  for (const auto& c : cases) {
    const ParsedChecksumList read = ParseChecksumList("# made by hand\n" + c.line + "\n");
    if (c.path.empty()) {
      EXPECT_TRUE(read.entries.empty()) << c.text;
      EXPECT_EQ(read.malformed, std::vector<int>{2}) << c.text;
      EXPECT_EQ(read.unread, (std::vector<std::string>{"# made by hand", c.line})) << c.text;
    } else {
      ASSERT_EQ(read.entries.size(), 1u) << c.text;
      EXPECT_EQ(read.entries[0].path, c.path) << c.text;
      EXPECT_EQ(read.entries[0].hex, c.hex) << c.text;
      EXPECT_EQ(read.entries[0].line, 2) << c.text;
      EXPECT_TRUE(read.malformed.empty()) << c.text;
    }
  }
  // Line numbers count every line; the last needs no line end.
  const ParsedChecksumList read = ParseChecksumList(a + "  1\nbad\n\n" + a + "  4");
  EXPECT_EQ(read.malformed, (std::vector<int>{2, 3}));
  ASSERT_EQ(read.entries.size(), 2u);
  EXPECT_EQ(read.entries[1].path, "4");
  EXPECT_EQ(read.entries[1].line, 4);
}

TEST(ChecksumListTest, LinesAreWrittenAsSha256sumEscapesThem) {
  const std::string h(64, '0');
  const struct {
    std::string path;
    std::string line;
  } cases[] = {
      {"a b/c", h + "  a b/c\n"},
      {"a\\b", "\\" + h + "  a\\\\b\n"},
      {"a\nb", "\\" + h + "  a\\nb\n"},
      {"a\rb", "\\" + h + "  a\\rb\n"},
      {"\x1B[31m\t", h + "  \x1B[31m\t\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(ChecksumLine(h, c.path), c.line) << c.path;
  EXPECT_EQ(ChecksumPathOf("", "x.txt"), "x.txt");
  EXPECT_EQ(ChecksumPathOf("SUB\\D I R\\", "x.txt"), "SUB/D I R/x.txt");
}

// What a run does to a list read from the destination: untouched entries stay, a
// replaced file gets its new digest, a file kept as a backup takes its entry along.
TEST(ChecksumListTest, ARunKeepsTheListUpToDate) {
  const std::string old = ChecksumLine(HexOf("r1"), "report.txt") +
                          ChecksumLine(HexOf("s1"), "report.SAV") +
                          ChecksumLine(HexOf("k"), "kept/other.txt") + "# a comment\n" +
                          ChecksumLine(HexOf("dup1"), "dup") + ChecksumLine(HexOf("dup2"), "dup") +
                          "not a line\n";
  ChecksumList list(ParseChecksumList(old));
  EXPECT_EQ(list.size(), 4u);
  EXPECT_EQ(list.HexOf("dup"), HexOf("dup2"));  // a path listed twice: its last line
  // report.txt is replaced: the old one becomes report.SV1, the older backup stays.
  list.Rename("report.txt", "report.SV1");
  list.Record("report.txt", host::Sha256Of("r2", 2));
  // new.txt is new; an unknown file kept as a backup leaves no stale entry behind.
  list.Record("new.txt", host::Sha256Of("n", 1));
  list.Record("x.SAV", host::Sha256Of("stale", 5));
  list.Rename("x.txt", "x.SAV");
  EXPECT_EQ(list.Bytes(), ChecksumLine(HexOf("dup2"), "dup") +
                              ChecksumLine(HexOf("k"), "kept/other.txt") +
                              ChecksumLine(HexOf("n"), "new.txt") +
                              ChecksumLine(HexOf("s1"), "report.SAV") +
                              ChecksumLine(HexOf("r1"), "report.SV1") +
                              ChecksumLine(HexOf("r2"), "report.txt") + "# a comment\n" +
                              "not a line\n");
}

// The order is the bytes' order, whatever order the files were recorded in.
TEST(ChecksumListTest, TheSameFilesGiveTheSameBytesInAnyOrder) {
  const std::vector<std::string> paths = {"b", "a/z", "a.b", "A", "\xC3\x9C", "a/b/c", "a"};
  ChecksumList forward, backward;
  for (const std::string& p : paths) forward.Record(p, host::Sha256Of(p.data(), p.size()));
  for (auto p = paths.rbegin(); p != paths.rend(); ++p) {
    backward.Record(*p, host::Sha256Of(p->data(), p->size()));
  }
  EXPECT_EQ(forward.Bytes(), backward.Bytes());
  std::string order;
  for (const ChecksumEntry& e : ParseChecksumList(forward.Bytes()).entries) order += e.path + " ";
  EXPECT_EQ(order, "A a a.b a/b/c a/z b \xC3\x9C ");
}

TEST(ChecksumListTest, ReadingTellsWhyNoListCanBeRead) {
  TempDir dir;
  host::PosixFileSystem fs;
  std::string bytes = "left over";
  EXPECT_EQ(ReadChecksumList(fs, dir.path(), &bytes), ENOENT);
  EXPECT_EQ(bytes, "");
  testing::MakeDir(dir.Path("MX.SHA256"));
  EXPECT_EQ(ReadChecksumList(fs, dir.path(), &bytes), ENOENT);  // a directory is no list
  TempDir fifo;
  ASSERT_EQ(::mkfifo(fifo.Path("MX.SHA256").c_str(), 0644), 0);
  EXPECT_EQ(ReadChecksumList(fs, fifo.path(), &bytes), ENOENT);  // and never waited on

  testing::FaultFileSystem faults;
  TempDir ok;
  testing::WriteFile(ok.Path("MX.SHA256"), "x");
  faults.Fail(FsCall::kRead, EIO);
  EXPECT_EQ(ReadChecksumList(faults, ok.path(), &bytes), EIO);
  EXPECT_TRUE(faults.open.empty());
}

// A list that cannot be written leaves the old one as it was, and nothing else.
TEST(ChecksumListTest, AFailedWriteLeavesTheOldList) {
  TempDir dir;
  testing::WriteFile(dir.Path("MX.SHA256"), "old\n");
  testing::FaultFileSystem fs;
  for (FsCall call : {FsCall::kWrite, FsCall::kSyncData, FsCall::kRename}) {
    fs.Reset();
    fs.Fail(call, ENOSPC);
    EXPECT_EQ(WriteChecksumList(fs, dir.path(), "new\n", 1000), ENOSPC) << FsCallName(call);
    EXPECT_EQ(ReadFile(dir.Path("MX.SHA256")), "old\n") << FsCallName(call);
    EXPECT_EQ(testing::ListDir(dir.path()), "MX.SHA256") << FsCallName(call);
  }
  fs.Reset();
  EXPECT_EQ(WriteChecksumList(fs, dir.path(), "new\n", 1000), 0);
  EXPECT_EQ(ReadFile(dir.Path("MX.SHA256")), "new\n");
  EXPECT_EQ(testing::ListDir(dir.path()), "MX.SHA256");
  EXPECT_EQ(fs.Count(FsCall::kSyncData), 1);  // on the device before it has its name
}

// A list writer killed while it writes, or right after the new list got its name: the
// directory holds the old list or the new one, whole, and at most a hidden temporary.
TEST(ChecksumListTest, AKillLeavesTheOldListOrTheNewOne) {
  const std::string oldList = ChecksumLine(std::string(64, '1'), "a") + "# old\n";
  std::string newList;
  for (int i = 0; i < 2000; ++i) newList += ChecksumLine(std::string(64, '2'), std::to_string(i));
  const struct {
    FsCall killAt;     // the writer stops for good at its first call of this kind
    bool oldThere;     // a list was there before
    std::string left;  // what MX.SHA256 holds after the kill ("<missing>": none)
    const char* text;
  } cases[] = {
      {FsCall::kWrite, true, oldList, "while the new list is written over an old one"},
      {FsCall::kSyncData, true, oldList, "before the new list is on the device"},
      {FsCall::kSyncDirectory, true, newList, "after the new list got its name"},
      {FsCall::kWrite, false, "<missing>", "while a first list is written"},
      {FsCall::kSyncDirectory, false, newList, "after a first list got its name"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    if (c.oldThere) testing::WriteFile(dir.Path("MX.SHA256"), oldList);
    int reached[2];
    ASSERT_EQ(::pipe(reached), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(reached[0]);
      testing::FaultFileSystem fs;
      fs.beforeCall = [&](FsCall call, const std::string&) {
        if (call != c.killAt) return;
        // Tell the test the moment has come, and wait there for the kill.
        (void)!::write(reached[1], "!", 1);
        for (;;) ::pause();
      };
      WriteChecksumList(fs, dir.path(), newList, 1000);
      ::_exit(3);  // never reached: the writer is killed first
    }
    ::close(reached[1]);
    char byte = 0;
    ASSERT_EQ(::read(reached[0], &byte, 1), 1) << c.text;
    ::close(reached[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status)) << c.text;
    EXPECT_EQ(ReadFile(dir.Path("MX.SHA256")), c.left) << c.text;
    // Besides the list, at most one hidden temporary of the program's own pattern.
    std::vector<std::string> others;
    std::istringstream names(testing::ListDir(dir.path()));
    for (std::string name; names >> name;) {
      if (name != "MX.SHA256") others.push_back(name);
    }
    EXPECT_LE(others.size(), 1u) << c.text;
    for (const std::string& name : others) {
      EXPECT_EQ(name.compare(0, 4, ".~mx"), 0) << c.text << ": " << name;
    }
  }
}

}  // namespace
}  // namespace merlox
