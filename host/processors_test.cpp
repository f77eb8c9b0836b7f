/*
 * Runs the parser over accepted and rejected settings with a fallback of 5, then changes
 * MERLOX_JOBS in the process environment to check the count the program would use, and puts the
 * old value back.
 */
#include "host/processors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace merlox::host {
namespace {

TEST(JobCountTest, TakesAWholeNumberUpToTheMost) {
  struct Case {
    const char* setting;
    int jobs;
  };
  // No row expects 5, so a setting wrongly sent to the fallback fails its row.
  const Case cases[] = {{"1", 1}, {"3", 3}, {"8", 8}, {"9", 8}, {"0400", 8}, {"1000", 8}};
  for (const Case& c : cases) EXPECT_EQ(JobCount(c.setting, 5), c.jobs) << c.setting;
}

TEST(JobCountTest, AnythingElseGivesTheDefault) {
  for (const char* setting : {"", "0", "-2", "2x", " 2", "many", "99999", "1.5"}) {
    EXPECT_EQ(JobCount(setting, 5), 5) << setting;
  }
  EXPECT_EQ(JobCount(nullptr, 5), 5);
}

TEST(JobCountTest, TheDefaultIsTheUsableProcessorsUpToTheMost) {
  EXPECT_GE(UsableProcessors(), 1);
  EXPECT_EQ(JobCount(nullptr, std::min(UsableProcessors(), kMostJobs)),
            std::min(UsableProcessors(), kMostJobs));

  // The program's own count: the environment's setting where it gives one.
  const char* was = std::getenv("MERLOX_JOBS");
  // Copied because the pointer from getenv may not survive the unsetenv and setenv calls below;
  // afterwards `was` is only compared with null.
  const std::string saved = was == nullptr ? "" : was;
  ::unsetenv("MERLOX_JOBS");
  EXPECT_EQ(JobCountFromEnvironment(), std::min(UsableProcessors(), kMostJobs));
  EXPECT_EQ(JobsSetting(1), 1);
  ::setenv("MERLOX_JOBS", "3", 1);
  EXPECT_EQ(JobCountFromEnvironment(), 3);
  EXPECT_EQ(JobsSetting(1), 3);
  if (was == nullptr) {
    ::unsetenv("MERLOX_JOBS");
  } else {
    ::setenv("MERLOX_JOBS", saved.c_str(), 1);
  }
}

}  // namespace
}  // namespace merlox::host
