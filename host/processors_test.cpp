/*
 * Checks which job-count texts are accepted, and compares the default with the processors of the
 * machine running the tests, so no fixed count is expected.
 */
#include "host/processors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace merlox::host {
namespace {

TEST(JobCountTest, TakesAWholeNumberFromOneToTheMost) {
  struct Case {
    const char* setting;
    int jobs;
  };
  const Case cases[] = {{"1", 1}, {"3", 3}, {"8", 8}, {"08", 8}, {"0001", 1}};
  for (const Case& c : cases) EXPECT_EQ(ParseJobCount(c.setting), c.jobs) << c.setting;
}

TEST(JobCountTest, RefusesAnythingElse) {
  // The run of twenty nines would not fit an int; it is refused for its length before any digit is
  // converted.
  for (const char* setting : {"", "0", "00", "9", "10", "80", "-2", "+2", "2x", " 2", "2 ",
                              "many", "99999999999999999999", "1.5"}) {
    EXPECT_EQ(ParseJobCount(setting), std::nullopt) << setting;
  }
}

TEST(JobCountTest, TheDefaultIsTheUsableProcessorsUpToTheMost) {
  EXPECT_GE(UsableProcessors(), 1);
  EXPECT_EQ(DefaultJobCount(), std::min(UsableProcessors(), kMostJobs));
}

}  // namespace
}  // namespace merlox::host
