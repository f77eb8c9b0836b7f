/*
 * Checks the capacity parser at its limits, and the drive map built from environment variables
 * that the test sets for itself. The map test uses a real symbolic link, since roots are resolved
 * on the host.
 */
#include "host/drive_settings.h"

#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace merlox::host {
namespace {

using testing::MakeDir;
using testing::TempDir;

TEST(ParseCapacityTest, NumbersWithBinarySuffixes) {
  struct Case {
    const char* text;
    std::optional<uint64_t> bytes;
  };
  // The limit is 2^63 bytes: 8589934592G reaches it exactly, and 9223372036854775809 is one byte
  // over. 17179869184G is 2^34 * 2^30 = 2^64, which an unchecked product would wrap to 0.
  const Case cases[] = {
      {"1440K", 1474560},
      {"1440k", 1474560},
      {"512", 512},
      {"0", 0},
      {"10M", 10485760},
      {"2G", 2147483648ull},
      {"8G", 8589934592ull},
      {"9223372036854775808", 1ull << 63},
      {"8589934592G", 1ull << 63},
      {"9223372036854775809", std::nullopt},
      {"18446744073709551615", std::nullopt},
      {"99999999999999G", std::nullopt},
      {"2.5K", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {"2K ", std::nullopt},
      {"", std::nullopt},
      {"K", std::nullopt},
      {"12X", std::nullopt},
      {"1.5M", std::nullopt},
      {"10KB", std::nullopt},
      {"-5", std::nullopt},
      {" 5", std::nullopt},
      {"18446744073709551616", std::nullopt},
      {"17179869184G", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseCapacity(c.text), c.bytes) << c.text;
}

TEST(DriveSettingsTest, FromTheEnvironment) {
  TempDir tmp;
  MakeDir(tmp.Path("real"));
  // Drive A is given as this link with a "/" after it, so its expected root shows both the link
  // resolved and the slash removed.
  ASSERT_EQ(::symlink(tmp.Path("real").c_str(), tmp.Path("alias").c_str()), 0);
  ::setenv("MERLOX_DRIVE_A", (tmp.Path("alias") + "/").c_str(), 1);
  ::setenv("MERLOX_DRIVE_A_SIZE", "1440K", 1);
  ::setenv("MERLOX_DRIVE_E", tmp.path().c_str(), 1);
  ::setenv("MERLOX_DRIVE_E_SIZE", "lots", 1);
  ::setenv("MERLOX_DRIVE_F", "", 1);
  std::string refusal;
  std::map<char, DriveSetting> drives = DriveSettingsFromEnvironment(&refusal);
  ::unsetenv("MERLOX_DRIVE_A");
  ::unsetenv("MERLOX_DRIVE_A_SIZE");
  ::unsetenv("MERLOX_DRIVE_E");
  ::unsetenv("MERLOX_DRIVE_E_SIZE");
  ::unsetenv("MERLOX_DRIVE_F");

  // The three are A, E and the default C; F is set to an empty text and gets no drive. The
  // variables are already unset here, so an assertion that ends the test leaves none behind.
  ASSERT_EQ(drives.size(), 3u);
  EXPECT_EQ(drives['A'].root, tmp.Path("real"));
  EXPECT_EQ(drives['A'].capacity, std::optional<uint64_t>(1474560));
  EXPECT_EQ(drives['C'].root, "/");
  EXPECT_FALSE(drives['C'].capacity);
  EXPECT_EQ(drives['E'].root, tmp.path());
  EXPECT_FALSE(drives['E'].capacity);
  EXPECT_EQ(refusal, "MERLOX_DRIVE_E_SIZE is not a size - lots");
}

}  // namespace
}  // namespace merlox::host
