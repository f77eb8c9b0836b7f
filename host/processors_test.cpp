#include "host/processors.h"

#include <gtest/gtest.h>

namespace merlox::host {
namespace {

TEST(JobCountTest, TakesAWholeNumberUpToTheMost) {
  struct Case {
    const char* setting;
    int jobs;
  };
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
}

}  // namespace
}  // namespace merlox::host
