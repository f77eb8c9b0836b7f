#include "host/sha256.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/temp_dir.h"

namespace merlox::host {
namespace {

using testing::ShellOutput;

// The published SHA-256 test vectors, each fed whole and in pieces of every size from 1
// to 7 bytes, so that the stream gives the digest of its bytes however it is cut.
TEST(Sha256Test, PublishedVectorsWholeAndInPieces) {
  const struct {
    std::string message;
    const char* hex;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  Sha256 sha;
  for (const auto& c : cases) {
    sha.Update(c.message.data(), c.message.size());
    EXPECT_EQ(HexDigits(sha.Finish()), c.hex) << c.message.size();
    for (size_t piece = 1; piece <= 7; ++piece) {
      for (size_t at = 0; at < c.message.size(); at += piece) {
        sha.Update(c.message.data() + at, std::min(piece, c.message.size() - at));
      }
      EXPECT_EQ(HexDigits(sha.Finish()), c.hex) << c.message.size() << " by " << piece;
    }
    EXPECT_EQ(HexDigits(Sha256Of(c.message.data(), c.message.size())), c.hex);
  }
}

// Reset forgets what was added; Finish starts the next stream by itself.
TEST(Sha256Test, ResetAndFinishStartANewStream) {
  Sha256 sha;
  sha.Update("xyz", 3);
  sha.Reset();
  sha.Update("abc", 3);
  EXPECT_EQ(HexDigits(sha.Finish()),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(HexDigits(sha.Finish()),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

// Every byte value, over several blocks, against coreutils' sha256sum of the same file.
TEST(Sha256Test, AgreesWithSha256sum) {
  testing::TempDir dir;
  std::string bytes;
  for (int i = 0; i < 3 * 256 + 17; ++i) bytes += static_cast<char>((i * 7) & 0xFF);
  testing::WriteFile(dir.Path("bytes"), bytes);
  const std::string line = ShellOutput("sha256sum '" + dir.Path("bytes") + "'");
  EXPECT_EQ(HexDigits(Sha256Of(bytes.data(), bytes.size())), line.substr(0, 64));
}

TEST(Sha256Test, HexDigitsAreLowercaseAndInOrder) {
  Sha256Digest digest{};
  for (size_t i = 0; i < digest.size(); ++i) digest[i] = static_cast<uint8_t>(i * 8 + 1);
  EXPECT_EQ(HexDigits(digest),
            "0109111921293139414951596169717981899199a1a9b1b9c1c9d1d9e1e9f1f9");
}

}  // namespace
}  // namespace merlox::host
