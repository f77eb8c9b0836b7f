// Whole trees (/R) end to end: the real program over real trees.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "testing/dos_fixture.h"
#include "testing/merlox_run.h"
#include "testing/temp_dir.h"

namespace merlox {
namespace {

namespace fs = std::filesystem;
using testing::MerloxStart;
using testing::MakeDirs;
using testing::PutFile;
using testing::ReadFile;

// A tree as one text, sorted: "dir/" for a directory, "name=content" for a file,
// "name->target" for a link; entries joined by " | ".
std::string TreeText(const std::string& root) {
  std::vector<std::string> lines;
  if (!fs::exists(root)) return "<missing>";
  for (auto it = fs::recursive_directory_iterator(root); it != fs::end(it); ++it) {
    const std::string rel = fs::relative(it->path(), root).string();
    if (it->is_symlink()) {
      lines.push_back(rel + "->" + fs::read_symlink(it->path()).string());
    } else if (it->is_directory()) {
      lines.push_back(rel + "/");
    } else {
      lines.push_back(rel + "=" + ReadFile(it->path().string()));
    }
  }
  std::sort(lines.begin(), lines.end());
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : " | ") + line;
  return text;
}

unsigned ModeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

int64_t MtimeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_mtim.tv_sec : -1;
}

// The copy log without its header block (whose second line carries the date and time).
std::string LogBody(const std::string& log) {
  const size_t command = log.find("Command Line - ");
  return command == std::string::npos ? log : log.substr(command);
}

class TreeCopyTest : public ::testing::Test {
 protected:
  TreeCopyTest() {
    // Short paths on the screen and in the log: drive C is the test's own directory, and
    // drive D holds the program and its help file.
    start_.env = {{"MERLOX_DRIVE_C", work_.path()}, {"MERLOX_DRIVE_D", "/"}};
    start_.workingDir = work_.path();
  }

  // A tree of three levels with hidden directories and files, links to directories (one
  // a loop), an empty directory, one whose files do not match, one whose only match is
  // hidden (made only with /ALL), and names that keep bytes above 127 and spaces.
  void MakeTree() {
    PutFile(Src("top.txt"), "1");
    PutFile(Src("a/x.txt"), "22");
    ASSERT_EQ(::symlink("x.txt", Src("a/ln.txt").c_str()), 0);
    PutFile(Src("a/b \xe9/y z\xfc.txt"), "333");
    PutFile(Src("a/b \xe9/d/deep.txt"), "4444");
    PutFile(Src("a/.hidden.txt"), "6");
    PutFile(Src(".hid/h.txt"), "55");
    PutFile(Src("a/nomatch/readme.md"), "md");
    PutFile(Src("a/skipped/.only.txt"), "7");  // matches, but is hidden
    MakeDirs(Src("a/empty"));
    ASSERT_EQ(::symlink("a", Src("link_to_a").c_str()), 0);
    ASSERT_EQ(::symlink("../..", Src("a/b \xe9/d/loop").c_str()), 0);
  }

  std::string Src(const std::string& rel = "") { return work_.path() + "/src/" + rel; }
  std::string Dst(const std::string& rel = "") { return work_.path() + "/dst/" + rel; }

  testing::HeadlessResult Run(const std::vector<std::string>& args, const std::string& keys = "") {
    start_.args = args;
    return testing::RunHeadless(start_, keys);
  }

  testing::TempDir work_;
  MerloxStart start_;
};

TEST_F(TreeCopyTest, CopiesTheTreeWithHiddenDirectoriesOnlyWithAll) {
  MakeTree();
  const struct {
    std::vector<std::string> options;
    std::string tree;
  } cases[] = {
      {{"/R"},
       "a/ | a/b \xe9/ | a/b \xe9/d/ | a/b \xe9/d/deep.txt=4444 | a/b \xe9/y z\xfc.txt=333 | "
       "a/ln.txt=22 | a/x.txt=22 | top.txt=1"},
      {{"/R", "/ALL"},
       ".hid/ | .hid/h.txt=55 | a/ | a/.hidden.txt=6 | a/b \xe9/ | a/b \xe9/d/ | "
       "a/b \xe9/d/deep.txt=4444 | a/b \xe9/y z\xfc.txt=333 | a/ln.txt=22 | a/skipped/ | "
       "a/skipped/.only.txt=7 | a/x.txt=22 | top.txt=1"},
      // Without /R nothing below the source directory is looked at.
      {{}, "top.txt=1"},
  };
  for (const auto& c : cases) {
    fs::remove_all(Dst());
    MakeDirs(Dst());
    std::vector<std::string> args = {"C:\\src\\*.TXT", "C:\\dst"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const testing::HeadlessResult result = Run(args);
    EXPECT_EQ(result.status, 0) << c.tree;
    EXPECT_EQ(result.err, "") << c.tree;
    EXPECT_EQ(TreeText(Dst()), c.tree);
  }
}

TEST_F(TreeCopyTest, MadeDirectoriesKeepTheSourcesModeAndTime) {
  PutFile(Src("a/b/f.txt"), "f");
  PutFile(Src("a/g.txt"), "g");
  ::chmod(Src("a/b").c_str(), 0555);
  ::chmod(Src("a").c_str(), 0750);
  testing::SetMtime(Src("a/b"), 1000000000);
  testing::SetMtime(Src("a"), 1100000000);
  MakeDirs(Dst());
  start_.before = "umask 022";
  const testing::HeadlessResult result = Run({"C:\\src\\*.*", "C:\\dst", "/R"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(TreeText(Dst()), "a/ | a/b/ | a/b/f.txt=f | a/g.txt=g");
  EXPECT_EQ(ModeOf(Dst("a")), 0750u);
  EXPECT_EQ(ModeOf(Dst("a/b")), 0755u);  // owner-write added
  // Each stamp is set once everything below the directory is in it.
  EXPECT_EQ(MtimeOf(Dst("a/b")), 1000000000);
  EXPECT_EQ(MtimeOf(Dst("a")), 1100000000);
}

TEST_F(TreeCopyTest, ASourceInTheCurrentDirectoryTakesItsTreeWhateverTheNames) {
  PutFile(Src("top.txt"), "2");
  PutFile(Src("x:y/f.txt"), "1");  // not a drive
  MakeDirs(Dst());
  start_.workingDir = Src();
  const testing::HeadlessResult result = Run({"*.*", "C:\\dst", "/R"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(TreeText(Dst()), "top.txt=2 | x:y/ | x:y/f.txt=1");
}

TEST_F(TreeCopyTest, ADestinationDirectoryThatCannotBeMadeEndsTheFileLoop) {
  PutFile(Src("top.txt"), "1");
  PutFile(Src("a/x.txt"), "22");
  PutFile(Dst("a"), "in the way");
  const testing::HeadlessResult result = Run({"C:\\src\\*.*", "C:\\dst", "/R", "/L"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "merlox: Access denied - C:\\DST\\a\\\n");
  EXPECT_EQ(TreeText(Dst()), "a=in the way | top.txt=1");
  const std::string log = ReadFile(work_.Path("MX.LOG"));
  EXPECT_NE(log.find("Copying C:\\SRC\\a\\x.txt to C:\\DST\\a\\x.txt\r\n\r\nA total of 1 files"),
            std::string::npos)
      << log;
}

TEST_F(TreeCopyTest, TheDestinationInsideTheSourceIsNeverCopiedIntoItself) {
  PutFile(Src("one.txt"), "1");
  PutFile(Src("sub/two.txt"), "22");
  MakeDirs(Src("BACKUP"));
  for (int run = 1; run <= 2; ++run) {
    const testing::HeadlessResult result =
        Run({"C:\\src\\*.*", "C:\\src\\backup", "/R", "/O"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(TreeText(Src("BACKUP")), "one.txt=1 | sub/ | sub/two.txt=22") << run;
  }
}

TEST_F(TreeCopyTest, ASecondRunWithUpdateCopiesNothing) {
  MakeTree();
  MakeDirs(Dst());
  ASSERT_EQ(Run({"C:\\src\\*.TXT", "C:\\dst", "/R"}).status, 0);
  const std::string first = TreeText(Dst());
  const testing::HeadlessResult result = Run({"C:\\src\\*.TXT", "C:\\dst", "/R", "/U", "/L"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(TreeText(Dst()), first);
  const std::string log = ReadFile(work_.Path("MX.LOG"));
  const std::string skip = "              File skipped, existing destination file is same/newer\r\n";
  size_t skips = 0;
  for (size_t at = log.find(skip); at != std::string::npos; at = log.find(skip, at + 1)) ++skips;
  EXPECT_EQ(skips, 5u);  // top, x, ln, y z, deep
  EXPECT_NE(log.find("\r\nA total of 0 files were copied\r\n"), std::string::npos) << log;
}

// A tree move onto a drive of its own (a fixed size: copies, each verified before its
// source goes) and within one file system (renames): either way the directories it
// emptied go, deepest first; one that holds anything stays, and so does the source's own.
TEST_F(TreeCopyTest, MoveVerifiesOrRenamesEachFileAndTakesTheDirectoriesItEmptied) {
  const struct {
    const char* label;
    std::string destination;
    std::map<std::string, std::string> env;
    // What the log says of each file after its start line.
    std::function<std::string(const std::string& rel)> lines;
  } cases[] = {
      {"onto a drive of its own", "E:\\",
       {{"MERLOX_DRIVE_E", Dst()}, {"MERLOX_DRIVE_E_SIZE", "16M"}},
       [](const std::string& rel) {
         return "              Verification passed.\r\n              C:\\SRC\\" + rel +
                " has been deleted!\r\n";
       }},
      {"within one file system", "C:\\DST\\", {},
       [](const std::string&) { return std::string("              Moved by rename.\r\n"); }},
  };
  for (const auto& c : cases) {
    fs::remove_all(Src());
    fs::remove_all(Dst());
    std::remove(work_.Path("MX.LOG").c_str());
    PutFile(Src("top.txt"), "1");
    PutFile(Src("a/x.txt"), "22");
    PutFile(Src("a/b/y.txt"), "333");
    MakeDirs(Src("a/empty"));
    MakeDirs(Dst());
    for (const auto& [name, value] : c.env) start_.env[name] = value;
    const testing::HeadlessResult result =
        Run({"C:\\src\\*.*", c.destination, "/R", "/V", "/M", "/L"});
    for (const auto& [name, value] : c.env) start_.env.erase(name);
    EXPECT_EQ(result.status, 0) << c.label << ": " << result.err;
    EXPECT_EQ(TreeText(Dst()), "a/ | a/b/ | a/b/y.txt=333 | a/x.txt=22 | top.txt=1") << c.label;
    // a\b was emptied and went; a\empty was empty before the run, so it and a stay.
    EXPECT_EQ(TreeText(Src()), "a/ | a/empty/") << c.label;
    const std::string log = LogBody(ReadFile(work_.Path("MX.LOG")));
    for (const char* rel : {"top.txt", "a\\x.txt", "a\\b\\y.txt"}) {
      const std::string entry = std::string("  Moving C:\\SRC\\") + rel + " to " +
                                c.destination + rel + "\r\n" + c.lines(rel);
      EXPECT_NE(log.find(entry), std::string::npos) << c.label << ", " << rel << "\n" << log;
    }
  }
}

TEST_F(TreeCopyTest, AnUnreadableDirectoryIsReportedAndTheRunGoesOn) {
  if (!testing::IsRoot()) GTEST_SKIP() << "needs root to become another user";
  // The unprivileged user runs its own copy of the program, in a directory it can reach.
  testing::TempDir bin;
  ::chmod(bin.path().c_str(), 0755);
  ::chmod(work_.path().c_str(), 0777);
  fs::copy_file(testing::MerloxBinary(), bin.Path("merlox"));
  fs::copy_file(fs::path(testing::MerloxBinary()).parent_path() / "MX.HLP", bin.Path("MX.HLP"));
  ::chmod(bin.Path("merlox").c_str(), 0755);
  ::chmod(bin.Path("MX.HLP").c_str(), 0644);
  PutFile(Src("ok.txt"), "ok");
  PutFile(Src("locked/secret.txt"), "s");
  PutFile(Src("open/more.txt"), "m");
  ::chmod(Src("locked").c_str(), 0700);
  start_.binary = bin.Path("merlox");
  start_.env["MERLOX_DRIVE_D"] = bin.path();
  const struct {
    std::string stop;  // "/SV" stops at the error; the log still ends with its total
    std::string total;
  } cases[] = {{"/O", "A total of 2 files were copied"}, {"/SV", "A total of 1 files were copied"}};
  for (const auto& c : cases) {
    fs::remove_all(Dst());
    fs::remove(work_.Path("MX.LOG"));
    MakeDirs(Dst());
    ::chmod(Dst().c_str(), 0777);
    start_.args = {"C:\\src\\*.*", "C:\\dst", "/R", "/LN", c.stop};
    const std::string command = "cd " + testing::ShellQuote(work_.path()) + " && (" +
                                testing::MerloxCommand(start_) + ") </dev/null >/dev/null 2>" +
                                testing::ShellQuote(work_.Path("err"));
    const std::string status =
        testing::RunAsNobody([&] { return std::to_string(testing::Shell(command)); });
    EXPECT_EQ(status, "1") << c.stop;  // something was not done
    EXPECT_EQ(ReadFile(work_.Path("err")),
              "merlox: Access denied error reading C:\\SRC\\locked\\\n")
        << c.stop;
    const std::string log = LogBody(ReadFile(work_.Path("MX.LOG")));
    EXPECT_NE(log.find(" \r\n          Access denied error reading C:\\SRC\\locked\\\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(c.total), std::string::npos) << log;
    if (c.stop == "/SV") continue;
    EXPECT_EQ(TreeText(Dst()), "ok.txt=ok | open/ | open/more.txt=m");
  }
}

// The program run without a terminal, its message boxes read from standard error as they
// come and answered on standard input, so that the test acts between a box and its key.
class Dialogue {
 public:
  explicit Dialogue(const MerloxStart& start) {
    int in[2], err[2];
    if (::pipe(in) != 0 || ::pipe(err) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(err[1], 2);
      int devNull = ::open("/dev/null", O_WRONLY);
      ::dup2(devNull, 1);
      ::close(in[1]);
      ::close(err[0]);
      if (::chdir(start.workingDir.c_str()) != 0) ::_exit(127);
      const std::string command = testing::MerloxCommand(start);
      ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(err[1]);
    keys_ = in[1];
    err_ = err[0];
  }
  ~Dialogue() {
    if (keys_ >= 0) ::close(keys_);
    if (err_ >= 0) ::close(err_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  // The next line on standard error; "" at its end.
  std::string NextLine() {
    std::string line;
    char c;
    while (::read(err_, &c, 1) == 1) {
      if (c == '\n') return line;
      line += c;
    }
    return line;
  }
  void Key(const std::string& bytes) {
    ssize_t ignored = ::write(keys_, bytes.data(), bytes.size());
    (void)ignored;
  }
  int Wait() {
    ::close(keys_);
    keys_ = -1;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int keys_ = -1;
  int err_ = -1;
};

TEST_F(TreeCopyTest, SpanningATreeKeepsEveryFileWholeAtItsPathOnOneVolume) {
  // Five files of 60,000 bytes on volumes of 100K: one file to a volume, whatever the
  // order of the directories.
  const std::vector<std::string> files = {"top", "a/f2", "a/b c/f3", "a/b c/f4", "z/y/f5"};
  for (size_t i = 0; i < files.size(); ++i) {
    PutFile(Src(files[i]), std::string(60000, static_cast<char>('a' + i)));
  }
  MakeDirs(Src("empty"));
  MakeDirs(Dst());
  start_.env["MERLOX_DRIVE_A"] = Dst();
  start_.env["MERLOX_DRIVE_A_SIZE"] = "100K";
  start_.args = {"C:\\src\\*", "A:", "/R"};
  Dialogue run(start_);
  std::vector<std::string> volumes;
  for (std::string line = run.NextLine(); !line.empty(); line = run.NextLine()) {
    ASSERT_EQ(line, "merlox: Disk full - Please insert new disk - A:\\");
    // The full disk comes out of the drive and an empty one goes in.
    volumes.push_back(work_.Path("volume" + std::to_string(volumes.size() + 1)));
    fs::rename(Dst(), volumes.back());
    MakeDirs(Dst());
    run.Key("\r");
  }
  EXPECT_EQ(run.Wait(), 0);
  volumes.push_back(Dst());
  ASSERT_EQ(volumes.size(), files.size());
  // Every volume holds one whole file at its relative path, and only the directories it
  // needs; merged in order, the volumes give the source back.
  std::map<std::string, int> found;
  const std::string merged = work_.Path("merged");
  for (const std::string& volume : volumes) {
    std::string tree = TreeText(volume);
    size_t held = 0;
    for (const std::string& file : files) {
      if (!fs::exists(volume + "/" + file)) continue;
      ++found[file];
      ++held;
      std::string dirs;
      for (fs::path p = fs::path(file).parent_path(); !p.empty(); p = p.parent_path()) {
        dirs = p.string() + "/ | " + dirs;
      }
      EXPECT_EQ(tree, dirs + file + "=" + ReadFile(Src(file))) << volume;
    }
    EXPECT_EQ(held, 1u) << volume;
    fs::copy(volume, merged, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
  for (const std::string& file : files) EXPECT_EQ(found[file], 1) << file;
  fs::remove(Src("empty"));
  EXPECT_EQ(TreeText(merged), TreeText(Src()));
}

TEST_F(TreeCopyTest, PanelAndLogOfARunWithSubdirectories) {
  PutFile(Src("top.txt"), std::string(1000, 't'));
  PutFile(Src("sub/deeper/z.txt"), std::string(234, 'z'));
  PutFile(Src("sub/.h.txt"), "h");
  MakeDirs(Dst());
  start_.args = {"C:\\src\\*.*", "C:\\dst", "/R", "/L"};
  testing::MerloxRun run(start_);
  ASSERT_TRUE(run.WaitForExit(20)) << run.session().Capture();
  EXPECT_EQ(run.ExitStatus(), 0);
  // The paths show the last file's directory; the totals and the file number cover
  // the whole tree, the hidden file included.
  // The panel stays on the user's screen, wherever the shell has scrolled it.
  ASSERT_FALSE(run.PanelRow(17).empty()) << run.session().Capture();
  auto field = [&](int row, int col, int width) {
    return testing::Glyphs(run.PanelRow(row), col, width);
  };
  EXPECT_EQ(field(6, 10, 30), "Path     : C:\\SRC\\sub\\deeper\\ ");
  // The destination's path keeps to its cells: the disk panel's frame stays on its row.
  EXPECT_EQ(field(13, 10, 30), "Path     : C:\\DST\\sub\\deeper\\\xE2\x94\x82");
  EXPECT_EQ(field(13, 69, 1), "\xE2\x94\x82");
  EXPECT_EQ(field(14, 21, 12), "z.txt       ");
  EXPECT_EQ(field(17, 8, 23), "Total Files:          3");
  EXPECT_EQ(field(18, 8, 23), "Total Bytes:      1,235");
  EXPECT_EQ(field(11, 42, 25), "File No    :            3");
  EXPECT_EQ(field(13, 42, 25), "Bytes Used :        1,234");
  const std::string log = ReadFile(work_.Path("MX.LOG"));
  const std::string ten(10, ' '), fourteen(14, ' ');
  // Each directory's files come before its subdirectories.
  const std::string hidden = " \r\n" + ten + "Copying C:\\SRC\\sub\\.h.txt to C:\\DST\\sub\\.h.txt\r\n" +
                             fourteen + "File skipped due to file attribute - H\r\n";
  EXPECT_EQ(LogBody(log),
            "Command Line - C:\\SRC\\*.* C:\\DST /R /L\r\n"
            " \r\n" + ten + "Copying C:\\SRC\\top.txt to C:\\DST\\top.txt\r\n" + hidden +
            " \r\n" + ten + "Copying C:\\SRC\\sub\\deeper\\z.txt to C:\\DST\\sub\\deeper\\z.txt\r\n"
            "\r\nA total of 2 files were copied\r\n\r\n");
}

}  // namespace
}  // namespace merlox
