#include "engine/overlapped_sha256.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "testing/temp_dir.h"

namespace merlox {
namespace {

// Hands `blocks` over one by one, each read into the buffer the digest gives, as the
// comparison does; the last `here` of them are added on the calling thread.
host::Sha256Digest HandOver(OverlappedSha256& sha, const std::vector<std::string>& blocks,
                            size_t here = 0) {
  sha.Reset();
  for (size_t i = 0; i < blocks.size(); ++i) {
    const std::string& block = blocks[i];
    if (i + here >= blocks.size()) {
      sha.AddHere(block.data(), block.size());
      continue;
    }
    char* buffer = sha.Buffer(block.size() + 1);
    std::memcpy(buffer, block.data(), block.size());
    sha.Add(block.size());
  }
  return sha.Finish();
}

std::string Joined(const std::vector<std::string>& blocks) {
  std::string all;
  for (const std::string& block : blocks) all += block;
  return all;
}

// Whatever the blocks and however they are added, the digest is that of their bytes in
// the order they were handed over, as host::Sha256Of gives it for the whole.
TEST(OverlappedSha256Test, TheDigestIsThatOfTheBlocksInTheirOrder) {
  const std::string mib = testing::SeededBytes(1 << 20, 1);
  const struct {
    const char* text;
    std::vector<std::string> blocks;
    size_t here;
  } cases[] = {
      {"no block", {}, 0},
      {"one empty block", {""}, 0},
      {"one block", {"abc"}, 0},
      {"one block added here", {"abc"}, 1},
      {"blocks of a mebibyte and a short last one",
       {mib, testing::SeededBytes(1 << 20, 2), testing::SeededBytes(4097, 3)}, 0},
      {"blocks that grow, so that the buffers do", {"a", mib, "bc", mib + mib}, 0},
      {"handed over, then the last added here", {mib, "tail"}, 1},
  };
  OverlappedSha256 sha;
  for (const auto& c : cases) {
    const std::string all = Joined(c.blocks);
    EXPECT_EQ(host::HexDigits(HandOver(sha, c.blocks, c.here)),
              host::HexDigits(host::Sha256Of(all.data(), all.size())))
        << c.text;
  }
}

// The buffer for the next block is never the one being hashed: a block read into it at
// once leaves the block before it as it was handed over.
TEST(OverlappedSha256Test, TheNextBlockIsNeverReadIntoTheOneBeingHashed) {
  OverlappedSha256 sha;
  std::string expected;
  sha.Reset();
  for (int i = 0; i < 64; ++i) {
    char* buffer = sha.Buffer(1 << 16);
    std::memset(buffer, 'a' + i % 26, 1 << 16);
    expected.append(1 << 16, static_cast<char>('a' + i % 26));
    sha.Add(1 << 16);
  }
  EXPECT_EQ(host::HexDigits(sha.Finish()),
            host::HexDigits(host::Sha256Of(expected.data(), expected.size())));
}

// A stream left in the middle (a comparison that stopped at a difference) is forgotten
// by the next Reset; a block still being hashed when the digest is destroyed is waited
// for.
TEST(OverlappedSha256Test, AStreamLeftUnfinishedIsForgottenByTheNext) {
  const std::string mib = testing::SeededBytes(1 << 20, 4);
  {
    OverlappedSha256 sha;
    sha.Reset();
    std::memcpy(sha.Buffer(mib.size()), mib.data(), mib.size());
    sha.Add(mib.size());
    EXPECT_EQ(host::HexDigits(HandOver(sha, {"fresh"})),
              host::HexDigits(host::Sha256Of("fresh", 5)));
    std::memcpy(sha.Buffer(mib.size()), mib.data(), mib.size());
    sha.Add(mib.size());
  }
  OverlappedSha256 unused;
}

}  // namespace
}  // namespace merlox
