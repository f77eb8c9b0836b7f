/*
 * Checks how the colour count is read from compiled terminfo entries, where entries are searched
 * for, and how the result decides on monochrome. The parsing cases use byte strings that Entry and
 * Numbers put together in memory; the reading cases build small folder trees in a temporary
 * directory and pass them as the search list. The last table goes through the usual folders
 * instead.
 */
#include "host/terminfo.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace merlox::host {
namespace {

// A compiled entry: header, names, booleans, the numbers in the format's width, and an
// empty string section.
std::string Entry(int magic, const std::string& names, int booleans,
                  const std::vector<int64_t>& numbers) {
  // Any magic but the extended format's 01036 (octal) gets 16-bit numbers, the wrong 0433
  // included.
  const size_t width = magic == 01036 ? 4 : 2;
  std::string out;
  auto word = [&out](int value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
  };
  // The header is six little-endian words: magic, size of the names with their NUL, counts of
  // booleans and of numbers, then two zeros for the empty string section.
  word(magic);
  word(static_cast<int>(names.size()) + 1);
  word(booleans);
  word(static_cast<int>(numbers.size()));
  word(0);
  word(0);
  out += names;
  out += '\0';
  out += std::string(static_cast<size_t>(booleans), '\1');
  // Numbers begin at an even offset: names "ab" and two booleans end at 12 + 3 + 2 = 17 bytes, so
  // one pad byte follows.
  if (out.size() % 2) out += '\0';
  for (int64_t n : numbers) {
    for (size_t b = 0; b < width; ++b) out += static_cast<char>((n >> (8 * b)) & 0xFF);
  }
  return out;
}

// The standard numbers up to "colors" (index 13), with `colours` there.
std::vector<int64_t> Numbers(int64_t colours, size_t count = 15) {
  // -1 marks a number as absent. With a count of 13 the last index is 12, so the entry stops short
  // of the colours and `colours` goes unused.
  std::vector<int64_t> numbers(count, -1);
  numbers[0] = 80;
  if (count > 13) numbers[13] = colours;
  return numbers;
}

TEST(TerminfoColoursTest, ReadsTheColoursNumberOfEitherFormat) {
  // In the cut entry, 12 bytes of header, 6 of names and 38 booleans put the numbers at offset 56,
  // so 60 bytes hold just two of the fifteen. The direct colour count, 0x1000000, needs more than
  // 16 bits.
  static const struct {
    const char* what;
    std::string entry;
    std::optional<int> colours;
  } kCases[] = {
      {"legacy, 8", Entry(0432, "xterm|xterm terminal", 38, Numbers(8)), 8},
      {"legacy, 256", Entry(0432, "xterm-256color", 37, Numbers(256)), 256},
      {"legacy, padded after an odd count", Entry(0432, "ab", 2, Numbers(16)), 16},
      {"legacy, absent (-1)", Entry(0432, "vt100", 10, Numbers(-1)), 0},
      {"legacy, cancelled (-2)", Entry(0432, "vt100", 10, Numbers(-2)), 0},
      {"legacy, too few numbers", Entry(0432, "vt52", 3, Numbers(0, 13)), 0},
      {"extended, 256", Entry(01036, "xterm-256color", 38, Numbers(256)), 256},
      {"extended, direct colour", Entry(01036, "xterm-direct", 38, Numbers(0x1000000)),
       0x1000000},
      {"extended, absent (-1)", Entry(01036, "mono", 38, Numbers(-1)), 0},
      {"too short for a header", std::string("\x1A\x01\x02\x00\x00\x00", 6), std::nullopt},
      {"not a compiled entry", Entry(0433, "x", 0, Numbers(8)), std::nullopt},
      {"numbers cut off", Entry(0432, "xterm", 38, Numbers(8)).substr(0, 60), std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : kCases) EXPECT_EQ(TerminfoColours(c.entry), c.colours) << c.what;
}

TEST(TerminfoFoldersTest, EnvironmentFirstThenTheSystemFolders) {
  // The empty item between the two colons yields no folder.
  EXPECT_EQ(TerminfoFolders("/t", "/home/me", "/a::/b"),
            (std::vector<std::string>{"/t", "/home/me/.terminfo", "/a", "/b", "/etc/terminfo",
                                      "/lib/terminfo", "/usr/share/terminfo"}));
  EXPECT_EQ(TerminfoFolders(nullptr, nullptr, nullptr),
            (std::vector<std::string>{"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}));
}

TEST(ReadTerminfoEntryTest, PassesOverEntriesThatCannotBeRead) {
  testing::TempDir dir;
  for (const char* f : {"dir", "fifo", "file", "hex"}) testing::MakeDir(dir.Path(f));
  testing::MakeDir(dir.Path("dir/m"));
  testing::MakeDir(dir.Path("dir/m/mx-term"));  // a directory where the entry belongs
  testing::MakeDir(dir.Path("fifo/m"));
  // A plain blocking open of a FIFO that has no writer would hang, so the test also shows that the
  // search returns.
  ASSERT_EQ(::mkfifo(dir.Path("fifo/m/mx-term").c_str(), 0644), 0);
  testing::MakeDir(dir.Path("file/m"));
  testing::WriteFile(dir.Path("file/m/mx-term"), "entry bytes");
  // 6d is the hex code of 'm', the first letter of the name.
  testing::MakeDir(dir.Path("hex/6d"));
  testing::WriteFile(dir.Path("hex/6d/mx-term"), "hex entry");

  EXPECT_EQ(ReadTerminfoEntry("mx-term", {dir.Path("dir"), dir.Path("fifo"), dir.Path("file")}),
            std::optional<std::string>("entry bytes"));
  EXPECT_EQ(ReadTerminfoEntry("mx-term", {dir.Path("dir"), dir.Path("hex")}),
            std::optional<std::string>("hex entry"));
  EXPECT_EQ(ReadTerminfoEntry("mx-term", {dir.Path("dir"), dir.Path("fifo")}), std::nullopt);
  EXPECT_EQ(ReadTerminfoEntry("other", {dir.Path("file")}), std::nullopt);
}

TEST(ReadTerminfoEntryTest, NamesThatLeadOutOfTheFoldersAreRefused) {
  // The folder searched, with an entry of its own; beside it and below it, files that
  // each refused name would reach if it were taken as a path.
  testing::TempDir dir;
  testing::MakeDirs(dir.Path("folder/m/m"));
  testing::WriteFile(dir.Path("folder/m/mx-term"), "entry");
  testing::MakeDir(dir.Path("m"));
  testing::WriteFile(dir.Path("m/secret"), "outside");      // folder/./../m/secret
  testing::WriteFile(dir.Path("folder/m/m/secret"), "below");  // folder/m/m/secret
  testing::WriteFile(dir.Path("folder/.x"), "hidden");         // folder/./.x
  // Proves that the folder is searched, so each nullopt below is due to the name alone.
  ASSERT_EQ(ReadTerminfoEntry("mx-term", {dir.Path("folder")}),
            std::optional<std::string>("entry"));
  for (const char* term : {"", "../m/secret", "m/secret", ".x", "..", "."}) {
    EXPECT_EQ(ReadTerminfoEntry(term, {dir.Path("folder")}), std::nullopt) << term;
  }
}

TEST(MonochromeTerminalTest, Table) {
  struct Case {
    const char* noColor;
    const char* term;
    bool monochrome;
  };
  // The xterm-mono and vt100 rows need their entries in the usual folders, since a name without a
  // usable entry counts as colour unless it is empty or "dumb". The path-like name is refused as
  // an entry and so ends up as colour too.
  static const Case kCases[] = {
      {nullptr, "xterm-256color", false}, {"", "xterm-256color", false},
      {"1", "xterm-256color", true},      {nullptr, "xterm-mono", true},
      {nullptr, "dumb", true},            {nullptr, "vt100", true},
      {nullptr, "", true},
      {nullptr, nullptr, true},           {nullptr, "../../etc/passwd", false},
      {nullptr, "no-such-terminal", false},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(MonochromeTerminal(c.noColor, c.term), c.monochrome)
        << (c.noColor ? c.noColor : "unset") << " " << (c.term ? c.term : "unset");
  }
}

}  // namespace
}  // namespace merlox::host
