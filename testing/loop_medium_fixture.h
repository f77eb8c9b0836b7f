#ifndef MERLOX_TESTING_LOOP_MEDIUM_FIXTURE_H_
#define MERLOX_TESTING_LOOP_MEDIUM_FIXTURE_H_

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "testing/loop_medium.h"
#include "testing/temp_dir.h"

namespace merlox::testing {

// A test over a fresh loop medium of the parameter's kind (ext4 or xfs), mounted for the
// test, and a working directory beside it (on another file system). Skipped without root;
// xfs needs xfsprogs, which CI installs.
class LoopMediumTest : public ::testing::TestWithParam<LoopMedium::Kind> {
 protected:
  void SetUp() override {
    if (!IsRoot()) GTEST_SKIP() << "loop devices need root";
    if (GetParam() == LoopMedium::Kind::kXfs &&
        Shell("command -v mkfs.xfs >/dev/null && command -v xfs_io >/dev/null") != 0) {
      FAIL() << "xfsprogs is missing (.ci/run installs it)";
    }
    medium_ = std::make_unique<LoopMedium>("64M", "", GetParam());
    ASSERT_TRUE(medium_->mounted());
  }
  // The host path of `rel` on the medium.
  std::string On(const std::string& rel) const { return medium_->path() + "/" + rel; }

  TempDir work_;
  std::unique_ptr<LoopMedium> medium_;
};

// The name of a case of a LoopMediumTest's kind.
inline std::string MediumKindName(const ::testing::TestParamInfo<LoopMedium::Kind>& kind) {
  return kind.param == LoopMedium::Kind::kExt4 ? "Ext4" : "Xfs";
}

}  // namespace merlox::testing

#endif  // MERLOX_TESTING_LOOP_MEDIUM_FIXTURE_H_
