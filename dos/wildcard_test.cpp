#include <gtest/gtest.h>

#include "dos/file_queries.h"

namespace merlox {
namespace {

TEST(MatchesWildcardTest, DosRulesOnLongNames) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"*.*", "README", true},
      {"*.*", "a.b.c", true},
      {"*.*", ".profile", true},
      {"*.*", "notes.", true},
      {"*", "README", true},
      {"*", "readme.txt", false},   // no dot in the pattern: empty extension part
      {"*", ".profile", false},
      {"*.TXT", "report.txt", true},
      {"*.TXT", "Report.Final.TXT", true},  // split at the last dot
      {"*.TXT", "report.txt.bak", false},
      {"*.T", "report.txt", false},
      {"*.T*", "report.txt", true},
      {"REP*.*", "report.txt", true},
      {"REP*X.*", "report.txt", true},  // "*" takes the rest of its part
      {"R?P*.*", "report.txt", true},
      {"R?P*.*", "rap", true},
      {"R?P*.*", "rp", false},
      {"????????.???", "report.txt", true},  // "?" matches none at the end of a part
      {"????????.???", "a.b", true},
      {"????????.???", "longername.txt", false},
      {"?.?", ".x", true},  // an empty name part is the end of that part
      {"README", "readme", true},
      {"README", "READMEX", false},
      {"README", "README.TXT", false},
      {"README.", "README", true},
      {".*", ".profile", true},
      {".*", "profile", false},
      {"*.", "README", true},
      {"*.", "readme.txt", false},
      {"A?C", "ac", false},
      {"A?C", "abc", true},
      {"A??", "a", true},
      {"a.b", "A.B", true},
      {"\xE9*.*", "\xC9te.txt", false},  // only ASCII letters fold
      {"\xE9*.*", "\xE9te.txt", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesWildcard(c.pattern, c.name), c.matches)
        << c.pattern << " against " << c.name;
  }
}

}  // namespace
}  // namespace merlox
