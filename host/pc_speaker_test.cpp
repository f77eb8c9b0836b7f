/*
 * Checks what OpenSpeaker returns for a regular file, where nothing may be written, and for a
 * pseudo-terminal, where the bell must arrive as one BEL byte at the master end.
 */
#include "host/pc_speaker.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace merlox::host {
namespace {

TEST(PcSpeakerTest, WithoutATerminalTheSpeakerIsSilent) {
  testing::TempDir dir;
  const int out = ::open(dir.Path("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(out, 0);
  {
    std::unique_ptr<Speaker> speaker = OpenSpeaker(out);
    EXPECT_FALSE(speaker->HasTones());  // a tune then takes no time
    speaker->Bell();
    speaker->Tone(440);
    speaker->Silence();
  }
  ::close(out);
  EXPECT_EQ(testing::ReadFile(dir.Path("out")), "");
}

TEST(PcSpeakerTest, TheBellRingsOnTheTerminal) {
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  {
    // The speaker closes only its device descriptor, so the slave stays open until the test closes
    // it.
    std::unique_ptr<Speaker> speaker = OpenSpeaker(slave);
    speaker->Bell();
  }
  // Waiting at most 10 seconds makes a missing bell fail here instead of blocking the read below.
  struct pollfd p = {master, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 10000), 1);
  char bytes[16];
  EXPECT_EQ(std::string(bytes, static_cast<size_t>(::read(master, bytes, sizeof bytes))), "\a");
  ::close(master);
  ::close(slave);
}

}  // namespace
}  // namespace merlox::host
