/*
 * Runs LoadFile on real files and checks how many bytes arrive from behind the header and which
 * error is left. Drive C is mapped to a temporary directory, so mx.hlp there is loaded as
 * C:\MX.HLP. Destinations are filled with a marker byte first, which shows up any write beyond the
 * expected bytes.
 */
#include "dos/file_load.h"

#include <sys/stat.h>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace merlox {
namespace {

using testing::MakeDir;
using testing::TempDir;
using testing::WriteFile;

constexpr char kUntouched = '\x5A';

class FileLoadTest : public ::testing::Test {
 protected:
  FileLoadTest() : drives_(&fs_, {{'C', {tmp_.path(), std::nullopt}}}, tmp_.path()) {
    dos_ = Dos{&fs_, &drives_, &error_};
  }
  // A file of a 7-byte header and `body`.
  void WriteHelp(const std::string& relative, const std::string& body) {
    WriteFile(tmp_.Path(relative), "HEADER!" + body);
  }
  static std::string Pattern(size_t n) {
    std::string s(n, 0);
    // Gives 3, 10, 17 and so on, repeating only after 256 bytes, so a load that starts a few bytes
    // off does not match.
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 + 3);
    return s;
  }
  // Members are built in this order, and drives_ needs the path of tmp_ and the address of fs_.
  TempDir tmp_;
  host::PosixFileSystem fs_;
  ErrorState error_;
  host::Drives drives_;
  Dos dos_{};
};

TEST_F(FileLoadTest, LoadsBehindTheHeaderUpToTheCapacity) {
  struct Case {
    const char* text;
    size_t body;
    size_t capacity;
    size_t loaded;
  };
  const Case cases[] = {
      {"4007-byte file fills 4000 bytes", 4000, 4000, 4000},
      {"room to spare", 4000, 5000, 4000},
      {"capacity smaller than the file", 100, 50, 50},
      {"header only", 0, 100, 0},
      {"never more than 65535 bytes", 70000, 70000, 65535},
      {"no capacity", 10, 0, 0},
  };
  for (const Case& c : cases) {
    const std::string body = Pattern(c.body);
    WriteHelp("mx.hlp", body);
    // The 16 spare bytes catch a write past the capacity. In the 70000-byte case 65535 of 70016
    // bytes change and the last 4481 must not.
    std::vector<char> dest(c.capacity + 16, kUntouched);
    // An old error is planted so that the 0 below proves a successful load clears it.
    error_.SetErrorNumber(53);
    LoadFile(dos_, "C:\\MX.HLP", dest.data(), c.capacity);
    EXPECT_EQ(error_.ErrorNumber(), 0) << c.text;
    EXPECT_EQ(std::string(dest.data(), c.loaded), body.substr(0, c.loaded)) << c.text;
    EXPECT_EQ(std::string(dest.data() + c.loaded, dest.size() - c.loaded),
              std::string(dest.size() - c.loaded, kUntouched))
        << c.text;
  }
}

TEST_F(FileLoadTest, FailuresLeaveTheDestinationAlone) {
  WriteHelp("short", "");
  WriteFile(tmp_.Path("tiny"), "abc");  // shorter than its header
  MakeDir(tmp_.Path("folder"));
  // Has to succeed, since a pipe that was never made would give the expected 53 too.
  ASSERT_EQ(::mkfifo(tmp_.Path("pipe").c_str(), 0644), 0);
  struct Case {
    std::string name;
    int error;
  };
  // TINY is no failure: the seek to 7 goes past its three bytes without an error, and the read
  // then finds nothing.
  const Case cases[] = {
      {"C:\\MISSING.HLP", 53}, {"C:\\NODIR\\MX.HLP", 76}, {"", 64},
      {"C:\\" + std::string(256, 'n'), 64}, {"Q:\\MX.HLP", 77}, {"C:\\FOLDER", 75},
      {"C:\\PIPE", 53},  // never opened for reading: it would wait for a writer
      {"C:\\TINY", 0},
  };
  for (const Case& c : cases) {
    char dest[8] = {kUntouched, kUntouched, kUntouched, kUntouched,
                    kUntouched, kUntouched, kUntouched, kUntouched};
    LoadFile(dos_, c.name, dest, sizeof dest);
    EXPECT_EQ(error_.ErrorNumber(), c.error) << c.name;
    EXPECT_EQ(std::string(dest, 8), std::string(8, kUntouched)) << c.name;
  }
}

}  // namespace
}  // namespace merlox
