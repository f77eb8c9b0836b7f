#include "host/printer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace merlox::host {
namespace {

using testing::ReadFile;
using testing::TempDir;

using testing::Drain;

TEST(HostPrinters, AFifoWithAReaderTakesEveryCharacter) {
  TempDir dir;
  const std::string fifo = dir.Path("lpt1");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  HostPrinters printers({fifo, dir.Path("none2"), dir.Path("none3")});
  // No reader yet: not ready, nothing taken.
  EXPECT_EQ(printers.Status(1), kPrinterUnreachable);
  EXPECT_FALSE(printers.Send(1, 'x'));

  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(printers.Status(1), kPrinterSelected | kPrinterNotBusy);
  for (char ch : std::string("LOG\r\n\x0C")) EXPECT_TRUE(printers.Send(1, static_cast<uint8_t>(ch)));
  EXPECT_EQ(Drain(reader), "LOG\r\n\x0C");

  // The reader goes away: the character is refused, no SIGPIPE ends the test.
  ::close(reader);
  EXPECT_FALSE(printers.Send(1, 'y'));
  // A new reader is found at the next attempt.
  const int again = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(again, 0);
  EXPECT_TRUE(printers.Send(1, 'z'));
  EXPECT_EQ(Drain(again), "z");
  ::close(again);
}

TEST(HostPrinters, AFullFifoRefusesWithoutBlocking) {
  TempDir dir;
  const std::string fifo = dir.Path("lpt");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  HostPrinters printers({fifo, fifo, fifo});
  int taken = 0;
  while (printers.Send(2, 'a') && taken < (1 << 22)) ++taken;
  EXPECT_GT(taken, 0);
  EXPECT_LT(taken, 1 << 22);
  // Once the reader makes room, the same descriptor takes characters again.
  EXPECT_EQ(Drain(reader).size(), static_cast<size_t>(taken));
  EXPECT_TRUE(printers.Send(2, 'b'));
  ::close(reader);
}

TEST(HostPrinters, ARegularFileIsAppendedToAndAMissingPathIsNeverCreated) {
  TempDir dir;
  testing::WriteFile(dir.Path("paper"), "before\n");
  HostPrinters printers({dir.Path("paper"), dir.Path("missing"), dir.path()});
  EXPECT_TRUE(printers.Send(1, 'A'));
  EXPECT_TRUE(printers.Send(1, '\n'));
  EXPECT_EQ(ReadFile(dir.Path("paper")), "before\nA\n");

  EXPECT_EQ(printers.Status(2), kPrinterUnreachable);
  EXPECT_FALSE(printers.Send(2, 'A'));
  EXPECT_FALSE(testing::Exists(dir.Path("missing")));
  // A directory is no printer.
  EXPECT_EQ(printers.Status(3), kPrinterUnreachable);
  EXPECT_FALSE(printers.Send(3, 'A'));
  EXPECT_EQ(printers.Status(0), kPrinterUnreachable);
}

TEST(PcPrinterStatus, PortLinesTurnedIntoThePcForm) {
  const struct {
    int lp;
    bool usb;
    int pc;
    const char* text;
  } cases[] = {
      // Parallel port: not busy, no acknowledge (high), selected, no error (high).
      {0xD8, false, 0x90, "ready printer on a parallel port"},
      {0x58, false, 0x10, "busy printer on a parallel port"},
      {0xF8, false, 0xB0, "out of paper"},
      {0xD0, false, 0x98, "error line low"},
      // USB: only bits 3 to 5, not busy set here.
      {0x18, true, 0xD0, "ready USB printer"},
      {0x38, true, 0xF0, "USB printer out of paper"},
      {0x08, true, 0xC0, "USB printer not selected"},
  };
  for (const auto& c : cases) EXPECT_EQ(PcPrinterStatus(c.lp, c.usb), c.pc) << c.text;
}

}  // namespace
}  // namespace merlox::host
