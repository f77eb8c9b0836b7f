/*
 * These table-driven tests pin down how command text is chosen, split and checked for help. They
 * compare whole lists, with element 0 included, so an extra or lost empty piece fails as surely as
 * a wrong word.
 */
#include "control/command_text.h"

#include <gtest/gtest.h>

namespace merlox {
namespace {

using Kind = CommandSource::Kind;

TEST(CommandTextTest, ChoosesTheTextAndItsSource) {
  struct Case {
    std::vector<std::string> arguments;
    std::optional<std::string> mx;
    Kind kind;
    std::string text;
  };
  // In the fourth case the empty argument, the joining space and the two spaces make a blank tail,
  // so MX is used. Its byte E9h stays as it is while the letters around it are upper-cased. The
  // blank value with a NUL inside is built with its length, since a plain literal would end at the
  // NUL.
  const Case cases[] = {
      {{"a:*.*", "b:", "/v"}, std::nullopt, Kind::kCommandLine, "A:*.* B: /V"},
      {{"  c:\\work\\", "d:  "}, "X", Kind::kCommandLine, "C:\\WORK\\ D:  "},
      {{}, " a:*.* b:", Kind::kEnvironment, " A:*.* B:"},
      {{"", "  "}, "x\xe9y", Kind::kEnvironment, "X\xe9Y"},
      {{}, std::nullopt, Kind::kNone, ""},
      {{}, "", Kind::kNone, ""},
      {{}, std::string(" \0 ", 3), Kind::kNone, ""},
      {{"\xe4\xf6", "\x1b[2J"}, std::nullopt, Kind::kCommandLine, "\xe4\xf6 \x1b[2J"},
  };
  for (const Case& c : cases) {
    std::string tail = CommandTail(c.arguments);
    CommandSource source = ChooseCommandText(tail, c.mx);
    EXPECT_EQ(source.kind, c.kind) << tail;
    EXPECT_EQ(source.text, c.text) << tail;
  }
}

TEST(CommandTextTest, SplitsAtEverySeparator) {
  struct Case {
    std::string text;
    std::vector<std::string> elements;  // element 0 included
  };
  // Adjacent separators leave an empty piece between them: in "B: /V" the space and the slash both
  // cut. The text " //" has three separators, so four empty pieces follow element 0.
  const Case cases[] = {
      {"A:*.* B:/V", {"", "A:*.*", "B:", "V"}},
      {"A:*.* B: /V", {"", "A:*.*", "B:", "", "V"}},
      {"/H", {"", "", "H"}},
      {"?", {"", "?"}},
      {"", {"", ""}},
      {"C:\\DOCS\\*.* A: /V /L", {"", "C:\\DOCS\\*.*", "A:", "", "V", "", "L"}},
      {"A: ", {"", "A:", ""}},
      {" //", {"", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    // The list is sized from this count, so it must equal the number of elements less two.
    EXPECT_EQ(CountSeparators(c.text, kSeparators), static_cast<int>(c.elements.size()) - 2)
        << c.text;
    EXPECT_EQ(ArgumentList(c.text), c.elements) << c.text;
  }
}

TEST(CommandTextTest, ArgumentsKeepTheirSpacesAndAreSplitAtSlashesOnly) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> elements;  // element 0 included
  };
  // In the case with "my log.txt", the join before the second argument and its slash both cut,
  // which gives the empty element 2, while the spaces inside the arguments stay.
  const Case cases[] = {
      {{"C:\\HOME\\ME\\OLD REPORTS\\*.*", "a:\\2024 backup"},
       {"", "C:\\HOME\\ME\\OLD REPORTS\\*.*", "A:\\2024 BACKUP"}},
      {{"a:*.*", "b:", "/v"}, {"", "A:*.*", "B:", "", "V"}},
      {{"a:*.*", "b:/v"}, {"", "A:*.*", "B:", "V"}},
      {{"a:*.*/h"}, {"", "A:*.*", "H"}},
      {{"a:*.* b:"}, {"", "A:*.* B:"}},
      {{"x y", "/l@my log.txt"}, {"", "X Y", "", "L@MY LOG.TXT"}},
      // Leading spaces go, as from the tail; an empty argument still counts.
      {{"  c:\\work\\", "d:  "}, {"", "C:\\WORK\\", "D:  "}},
      {{"", "a:", "b:"}, {"", "A:", "B:"}},
      {{"a:", "", "b:"}, {"", "A:", "", "B:"}},
      {{"/H"}, {"", "", "H"}},
      {{}, {"", ""}},
  };
  for (const Case& c : cases) {
    const std::string tail = CommandTail(c.arguments);
    EXPECT_EQ(ArgumentListOf(c.arguments), c.elements) << tail;
    // The pieces joined by their separators are the command text.
    std::string joined;
    const std::string text = ChooseCommandText(tail, std::nullopt).text;
    for (size_t i = 1; i < c.elements.size(); ++i) {
      // What is joined so far is a prefix of the text, so its length is the index of the next
      // separator. For "A: B:", after "A:" that is index 2, the space.
      if (i > 1) joined += text[joined.size()];
      joined += c.elements[i];
    }
    EXPECT_EQ(joined, text) << tail;
  }
  EXPECT_EQ(ArgumentListOf({"c:\\Old Reports\\*.*", "/l@nightly.log"}, true),
            (std::vector<std::string>{"", "c:\\Old Reports\\*.*", "", "l@nightly.log"}));
}

TEST(CommandTextTest, RecognisesAHelpRequestInElementTwoOnly) {
  struct Case {
    std::string text;
    bool help;
  };
  const Case cases[] = {
      {"A:*.*/H", true},   {"A:*.* /H", false}, {"?", false},  {"*.* H", true},
      {"/H", true},        {"*.* ?", true},     {"*.* HH", false}, {"H", false},
      {"*.* ? /V", true},  {"*.* h", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsHelpRequest(ArgumentList(c.text)), c.help) << c.text;
}

}  // namespace
}  // namespace merlox
