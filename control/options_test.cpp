#include "control/options.h"

#include <gtest/gtest.h>

#include "control/command_text.h"
#include "host/ascii.h"

namespace merlox {
namespace {

// The settings as one text, so that a case states every field at once.
std::string Describe(const OptionSettings& s) {
  std::string d;
  if (s.logEnabled) d += "log ";
  if (s.newLog) d += "new ";
  if (s.logFileName != "MX.LOG") d += "name=" + s.logFileName + " ";
  if (s.moveFiles) d += "move ";
  if (s.quickMove) d += "quick ";
  if (s.overwriteExisting) d += "overwrite ";
  if (s.updateOnly) d += "update ";
  if (s.verifyCopies) d += "verify ";
  if (s.checksums) d += "checksums ";
  if (s.stopOnError) d += "stop ";
  if (s.stopOnVerifyFail) d += "stopverify ";
  if (s.printerLog) d += "lpt" + std::to_string(s.printerNumber) + " ";
  if (s.backupLimit != 2) d += "limit=" + std::to_string(s.backupLimit) + " ";
  if (s.includeAllFiles) d += "all ";
  if (s.includeSubdirectories) d += "tree ";
  return d.empty() ? "-" : d.substr(0, d.size() - 1);
}

TEST(OptionsTest, ReadsEveryOptionOrRefusesIt) {
  struct Case {
    std::string text;   // the command text, options from element 3
    std::string settings;  // Describe() of the result, or "" when refused
    std::string refusal;
  };
  const Case cases[] = {
      {"A: B:", "-", ""},
      {"A: B: /V", "verify", ""},
      {"A: B: /VERIFY /OVERWRITE /UPDATE", "overwrite update verify", ""},
      {"A: B: /VU", "verify", ""},
      {"A: B: /3X", "limit=3", ""},
      {"A: B: /9", "limit=9", ""},
      {"A: B: /0", "", "Invalid parameter - 0"},
      {"A: B: /A /ALLX", "-", ""},
      {"A: B: /ALL", "all", ""},
      {"A: B: /S", "", "Invalid parameter - S"},
      {"A: B: /SV", "stop stopverify", ""},
      {"A: B: /SXV", "stop stopverify", ""},
      {"A: B: /M", "move", ""},
      {"A: B: /MQ", "quick", ""},
      {"A: B: /MXQ", "quick", ""},
      {"A: B: /MX", "", "Invalid parameter - MX"},
      {"A: B: /P", "lpt1", ""},
      {"A: B: /P1", "lpt1", ""},
      {"A: B: /P2 /P3", "lpt3", ""},
      {"A: B: /PRN", "", "Invalid parameter - PRN"},
      {"A: B: /L", "log", ""},
      {"A: B: /LN@C:\\LOGS\\RUN.LOG", "log new name=C:\\LOGS\\RUN.LOG", ""},
      {"A: B: /LN /L", "log", ""},
      {"A: B: /L@A.LOG /L@B@C.LOG", "log name=C.LOG", ""},
      {"A: B: /L@A.LOG /L", "log", ""},
      {"A: B: /L@", "", "Invalid filename - "},
      {"A: B: /L@BAD*NAME", "", "Invalid filename - BAD*NAME"},
      {"A: B: /H", "", "Invalid parameter - H"},
      {"A: B: /X /V", "", "Invalid parameter - X"},
      {"A: B: /V /X /Q", "", "Invalid parameter - X"},
      {"A: B: /-V", "", "Invalid parameter - -V"},
      {"A: B: /\xe9", "", "Invalid parameter - \xe9"},
      {"A: B:  /  V", "verify", ""},
      {"A: B: /R", "tree", ""},
      {"A: B: /RECURSE /V", "verify tree", ""},
      {"A: B: /RV", "tree", ""},
      {"A: B: /R /ALL /U", "update all tree", ""},
      {"A: B: /C", "verify checksums", ""},
      {"A: B: /C /M", "move verify checksums", ""},
      {"A: B: /CX", "", "Invalid parameter - CX"},
      {"A: B: /CHECK", "", "Invalid parameter - CHECK"},
      {"A: B: /V /C1", "", "Invalid parameter - C1"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argList = ArgumentList(c.text);
    OptionSettings settings;
    settings.backupLimit = 7;  // the pass sets its default itself
    std::string refusal;
    bool accepted = ParseOptions(argList, 3, settings, refusal);
    EXPECT_EQ(accepted, c.refusal.empty() && !c.settings.empty()) << c.text;
    if (accepted) {
      EXPECT_EQ(Describe(settings), c.settings) << c.text;
    } else {
      EXPECT_EQ(refusal, c.refusal) << c.text;
    }
  }
}

TEST(OptionsTest, RefusalStopsThePassWithEarlierSettingsKept) {
  std::vector<std::string> argList = ArgumentList("A: B: /V /MX /O");
  OptionSettings settings;
  std::string refusal;
  size_t refused = 0;
  EXPECT_FALSE(ParseOptions(argList, 3, settings, refusal, nullptr, &refused));
  EXPECT_EQ(Describe(settings), "verify");
  EXPECT_EQ(refused, 6u);  // "", A:, B:, "", V, "", MX
  EXPECT_EQ(argList[refused], "MX");
}

TEST(OptionsTest, OptionsFromElementTwoWhenTheDestinationIsLeftOut) {
  // With one path instead of two, "/V" moves up to element 2, and the caller has to pass that
  // index.
  std::vector<std::string> argList = ArgumentList("A:*.* /V");
  OptionSettings settings;
  std::string refusal;
  EXPECT_TRUE(ParseOptions(argList, 2, settings, refusal));
  EXPECT_EQ(Describe(settings), "verify");
}

TEST(OptionsTest, TheLogFileNameKeepsTheCaseTyped) {
  // The third case has two '@' in its last element and must keep only "Two.LOG"; the fourth
  // returns to the built-in name, which has no typed form.
  const struct {
    std::string typed;
    std::string name;
  } cases[] = {
      {"a: b: /L@nightly.log", "nightly.log"},
      {"a: b: /ln@C:\\Logs\\Run.Log", "C:\\Logs\\Run.Log"},
      {"a: b: /L@One.log /l@x@Two.LOG", "Two.LOG"},
      {"a: b: /L@One.log /L", "MX.LOG"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> typed = ArgumentList(c.typed);
    // Both lists come from the same text and differ only in case, which keeps their elements
    // aligned by index as ParseOptions requires.
    std::vector<std::string> argList = ArgumentList(host::AsciiUpperCase(c.typed));
    OptionSettings settings;
    std::string refusal;
    EXPECT_TRUE(ParseOptions(argList, 3, settings, refusal, &typed)) << c.typed;
    EXPECT_EQ(settings.logFileName, c.name) << c.typed;
  }
  // A refusal still quotes the upper-cased text.
  std::vector<std::string> typed = ArgumentList("a: b: /l@bad*name");
  std::vector<std::string> argList = ArgumentList("A: B: /L@BAD*NAME");
  OptionSettings settings;
  std::string refusal;
  EXPECT_FALSE(ParseOptions(argList, 3, settings, refusal, &typed));
  // The name is checked and quoted from argList; the typed list supplies a name only after that
  // check has passed.
  EXPECT_EQ(refusal, "Invalid filename - BAD*NAME");
}

}  // namespace
}  // namespace merlox
